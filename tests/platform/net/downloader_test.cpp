/*
 * Runs the downloader against a local HTTP server and temporary files, and checks what each
 * download ends with. A test sets up its answers on the server, asks for a Download with get(),
 * then pumps on its own thread until the download is done or a deadline passes, because transfers
 * do not move without pump(). It then looks at the error, the status and the content that belongs
 * to the kind asked for; failed downloads hand out no content. The fixture gives each test a fresh
 * server and downloader. Towards the end, a coroutine on a scheduler waits for a download in the
 * same kind of loop.
 */
#include "platform/net/downloader.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/component.h"
#include "platform/engine/scheduler.h"
#include "platform/image/image_decode.h"
#include "tests/support/http_test_server.h"

namespace bl {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::HttpTestServer;
using Kind = Download::Kind;

// Pumps like the frame loop does, until the download ends or the deadline passes.
bool pump_until_done(Downloader& downloader, const Download& d, std::chrono::seconds limit = 10s) {
    // The steady clock does not jump when the system time is changed, so the limit holds. A
    // download that is already done returns true without a pump; one that outlasts the limit
    // returns false, which the callers turn into a failed assertion instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!d.done() && std::chrono::steady_clock::now() < deadline) {
        downloader.pump();
        std::this_thread::sleep_for(1ms);
    }
    return d.done();
}

// The length comes from the range, not from a terminator, so zero bytes are kept.
std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Colours alternate along the running index: even pixels are (0, 128, 255), odd ones (255, 128,
// 0). With an odd width the pattern shifts by one on each row; with an even width the rows are
// alike, giving stripes. Alpha is 255 throughout, so nothing is lost when a format without alpha
// stores the picture.
ImageData checker(int width, int height) {
    ImageData image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) {
        const std::uint8_t v = (i % 2) != 0 ? 255 : 0;
        image.rgba.insert(image.rgba.end(), {v, 128, static_cast<std::uint8_t>(255 - v), 255});
    }
    return image;
}

std::string jpeg_bytes(const ImageData& image) {
    std::string out;
    // The writer takes a plain function pointer, so the lambda captures nothing and gets the
    // output string through the context pointer. Data may come in several pieces, which is why
    // each call appends.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    // The 4 is the number of channels in the input and the 90 is the JPEG quality. JPEG has no
    // alpha, so that channel is dropped.
    stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), 90);
    return out;
}

class DownloaderTest : public ::testing::Test {
protected:
    // A file under the system's temporary directory, removed after the test.
    std::filesystem::path write_temp_file(const std::string& content) {
        // Process id, test name and a running number together keep names apart, both between test
        // processes running side by side and between several files of one test.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto path = std::filesystem::temp_directory_path() /
                    ("brisklane_dl_" + std::to_string(::getpid()) + "_" + info->name() + "_" +
                     std::to_string(temp_files_.size()) + ".bin");
        // The unnamed stream is closed at the end of the statement, so the content is written out
        // before a download can open the path.
        std::ofstream(path, std::ios::binary) << content;
        temp_files_.push_back(path);
        return path;
    }
    // This also runs when a fatal assertion ends the test early, so the files do not pile up.
    void TearDown() override {
        for (const auto& p : temp_files_) std::filesystem::remove(p);
    }

    // Members are destroyed in reverse order, so the downloader drops its open transfers while the
    // server is still there.
    HttpTestServer server;
    Downloader downloader;
    std::vector<std::filesystem::path> temp_files_;
};

TEST_F(DownloaderTest, DeliversTextAndBytes) {
    // The length must be given: the data starts with a zero byte, and without the 6 the string
    // would end up empty.
    const std::string binary("\x00\x01\xFF\x7F\x00z", 6);
    server.serve("/feed.json", CannedResponse::ok(R"({"slots":[]})", "application/json"));
    server.serve("/blob", CannedResponse::ok(binary));

    // The query is part of the request, but the server picks its answer and counts requests by the
    // path without it.
    auto text = downloader.get(server.url("/feed.json?cache=1"), Kind::Text);
    auto bytes = downloader.get(server.url("/blob"), Kind::Bytes);
    ASSERT_TRUE(pump_until_done(downloader, *text));
    ASSERT_TRUE(pump_until_done(downloader, *bytes));

    EXPECT_EQ(text->error(), "");
    EXPECT_EQ(text->status(), 200);
    EXPECT_EQ(text->text, R"({"slots":[]})");
    // A text download fills only the text, leaving the bytes empty.
    EXPECT_TRUE(text->bytes.empty());

    EXPECT_EQ(bytes->error(), "");
    EXPECT_EQ(as_string(bytes->bytes), binary);
    EXPECT_EQ(downloader.pending(), 0u);
    EXPECT_EQ(server.request_count("/feed.json"), 1u);
}

TEST_F(DownloaderTest, DecodesPngAndJpegImagesAndKeepsTheirBytes) {
    const ImageData original = checker(4, 2);
    const auto png = encode_png(original);
    const std::string png_text(png.begin(), png.end());
    server.serve("/banner.png", CannedResponse::ok(png_text, "image/png"));
    server.serve("/banner.jpg", CannedResponse::ok(jpeg_bytes(original), "image/jpeg"));

    auto as_png = downloader.get(server.url("/banner.png?1234"), Kind::Image);
    auto as_jpeg = downloader.get(server.url("/banner.jpg"), Kind::Image);
    ASSERT_TRUE(pump_until_done(downloader, *as_png));
    ASSERT_TRUE(pump_until_done(downloader, *as_jpeg));

    ASSERT_EQ(as_png->error(), "");
    ASSERT_TRUE(as_png->image);
    // PNG is lossless, so the pixels must match exactly. JPEG is not, so only the size is compared
    // for it below.
    EXPECT_EQ(as_png->image->rgba, original.rgba);
    EXPECT_EQ(as_string(as_png->bytes), png_text);  // what an image cache writes to disk

    ASSERT_EQ(as_jpeg->error(), "");
    ASSERT_TRUE(as_jpeg->image);
    EXPECT_EQ(as_jpeg->image->width, 4);
    EXPECT_EQ(as_jpeg->image->height, 2);
}

TEST_F(DownloaderTest, ImageKindRefusesBodiesThatAreNoImage) {
    server.serve("/not-an-image.png", CannedResponse::ok("<html>moved</html>", "text/html"));
    auto d = downloader.get(server.url("/not-an-image.png"), Kind::Image);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_NE(d->error(), "");
    // The status reports what the server answered and the error whether the body was usable, so a
    // 200 can come with an error. The bytes stay empty too, so a caller that caches them has
    // nothing wrong to store.
    EXPECT_EQ(d->status(), 200);
    EXPECT_FALSE(d->image);
    EXPECT_TRUE(d->bytes.empty());
}

TEST_F(DownloaderTest, ReadsLocalFilesOnlyWhenAllowed) {
    const auto png = encode_png(checker(3, 3));
    const auto path = write_temp_file(std::string(png.begin(), png.end()));
    Downloader::Options local;
    local.allow_file = true;

    // Both spellings a cache may build: "file://" + "/abs" and "file:///" + "/abs".
    for (const std::string& url : {"file://" + path.string(), "file:///" + path.string()}) {
        auto d = downloader.get(url, Kind::Image, local);
        ASSERT_TRUE(pump_until_done(downloader, *d)) << url;
        EXPECT_EQ(d->error(), "") << url;
        // No HTTP answer is involved, so the status stays 0 even on success. Callers have to judge
        // a local file by its error.
        EXPECT_EQ(d->status(), 0) << url;
        ASSERT_TRUE(d->image) << url;
        EXPECT_EQ(d->image->width, 3);
        EXPECT_EQ(d->bytes, png);
    }

    auto missing = downloader.get("file://" + path.string() + ".missing", Kind::Bytes, local);
    ASSERT_TRUE(pump_until_done(downloader, *missing));
    EXPECT_NE(missing->error(), "");

    // The default options do not allow files, so the same path that was read above is refused
    // here, with the scheme named in the error.
    auto refused = downloader.get("file://" + path.string(), Kind::Bytes);
    EXPECT_TRUE(refused->done());  // at once, without a pump
    EXPECT_NE(refused->error().find("\"file\""), std::string::npos) << refused->error();
    EXPECT_TRUE(refused->bytes.empty());
}

TEST_F(DownloaderTest, LocalFilesAreReadAndImagesDecodedOffTheFrameInTheOrderAskedFor) {
    // A picture that takes a decoder some milliseconds, then a small one and a text.
    const auto big = write_temp_file(jpeg_bytes(checker(2048, 1024)));
    const auto small_png = encode_png(checker(2, 2));
    const auto small = write_temp_file(std::string(small_png.begin(), small_png.end()));
    const auto text = write_temp_file("plain text");
    Downloader::Options local;
    local.allow_file = true;
    auto first = downloader.get("file://" + big.string(), Kind::Image, local);
    auto second = downloader.get("file://" + small.string(), Kind::Image, local);
    auto words = downloader.get("file://" + text.string(), Kind::Text, local);
    EXPECT_FALSE(first->done() || second->done() || words->done()) << "nothing is read before a pump";
    EXPECT_EQ(downloader.pending(), 3u);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The loop waits for the download asked for last, by which time the other two must be done.
    // The longer deadline leaves room for decoding the large picture on a slow machine.
    while (!words->done() && std::chrono::steady_clock::now() < deadline) {
        downloader.pump();
        // Read it as: if the second is done, the first must be done as well. The check runs after
        // each pump because the order could no longer be seen once all three have ended.
        EXPECT_TRUE(first->done() || !second->done()) << "a later download completed first";
        EXPECT_TRUE(second->done() || !words->done()) << "a later download completed first";
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(words->done());
    EXPECT_EQ(words->text, "plain text");
    ASSERT_TRUE(first->image) << first->error();
    EXPECT_EQ(first->image->width, 2048);
    ASSERT_TRUE(second->image) << second->error();
    EXPECT_EQ(second->bytes, small_png);
    EXPECT_EQ(downloader.pending(), 0u);
}

TEST_F(DownloaderTest, ImagesBeyondTheirLimitsAreErrors) {
    const auto png = encode_png(checker(64, 64));
    const auto path = write_temp_file(std::string(png.begin(), png.end()));
    Downloader::Options local;
    local.allow_file = true;
    // The picture is 64 pixels on each side, twice the limit. The file itself can be read, so the
    // refusal comes from the image limits and not from its size in bytes.
    local.image_limits.max_side = 32;
    auto d = downloader.get("file://" + path.string(), Kind::Image, local);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_NE(d->error().find("limit of 32"), std::string::npos) << d->error();
    EXPECT_FALSE(d->image);
    EXPECT_TRUE(d->bytes.empty());
}

TEST_F(DownloaderTest, RefusesOtherSchemesWithoutTouchingTheNetwork) {
    // The refused URLs point at the live test server where they can, so a request that slipped
    // through would show up in its list.
    const std::string hostport = "127.0.0.1:" + std::to_string(server.port());
    // The last URL holds a zero byte, and its length of 20 keeps what follows: 17 characters, the
    // zero, then "/x". Cut off at the zero, it would be an ordinary http address, so it must be
    // judged whole.
    const std::vector<std::string> urls = {
        "ftp://" + hostport + "/x",
        "gopher://" + hostport + "/x",
        "dict://" + hostport + "/x",
        "telnet://" + hostport,
        "scp://" + hostport + "/x",
        "javascript:alert(1)",
        hostport + "/no-scheme",
        "",
        "://" + hostport,
        std::string("http://127.0.0.1/\0/x", 20),
    };
    Downloader::Options local;
    local.allow_file = true;
    for (const auto& url : urls) {
        // Allowing files must open up the file scheme and nothing more, so each URL is tried with
        // and without that permission.
        for (const auto& opts : {Downloader::Options{}, local}) {
            auto d = downloader.get(url, Kind::Bytes, opts);
            // There is no pump before this: a refused URL is finished by the time get() returns,
            // and it never counts as pending.
            EXPECT_TRUE(d->done()) << url;
            EXPECT_NE(d->error(), "") << url;
        }
    }
    EXPECT_EQ(downloader.pending(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloaderTest, SchemeIsCaseInsensitive) {
    server.serve("/x", CannedResponse::ok("fine"));
    // The URL is put together by hand to get the scheme in capitals.
    auto d = downloader.get("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/x", Kind::Text);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_EQ(d->error(), "");
    EXPECT_EQ(d->text, "fine");
}

TEST_F(DownloaderTest, HttpErrorStatusIsAnError) {
    server.serve("/gone", CannedResponse::error(410, "Gone"));
    // Nothing is served under this path, so the server answers 404 by itself, while the 410 below
    // is one set up by the test.
    auto missing = downloader.get(server.url("/nothing-here"), Kind::Text);
    auto gone = downloader.get(server.url("/gone"), Kind::Text);
    ASSERT_TRUE(pump_until_done(downloader, *missing));
    ASSERT_TRUE(pump_until_done(downloader, *gone));
    EXPECT_EQ(missing->error(), "HTTP 404");
    EXPECT_EQ(missing->status(), 404);
    EXPECT_EQ(missing->text, "");  // the error page is not handed out as content
    EXPECT_EQ(gone->error(), "HTTP 410");
}

TEST_F(DownloaderTest, ConnectionRefusedIsAnError) {
    // A port that was free a moment ago: nothing listens there.
    std::uint16_t port = 0;
    { port = HttpTestServer().port(); }
    auto d = downloader.get("http://127.0.0.1:" + std::to_string(port) + "/x", Kind::Text);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_NE(d->error(), "");
    // A status of 0 next to an error tells a connection that never gave an answer from an HTTP
    // error, which carries its code.
    EXPECT_EQ(d->status(), 0);
}

TEST_F(DownloaderTest, SilentServerTimesOutAtTheLowSpeedLimit) {
    server.serve("/hang", CannedResponse::hanging());
    Downloader::Options impatient;
    impatient.low_speed_time = 1s;  // the default (15 s) would outlast the pump deadline (10 s)
    auto d = downloader.get(server.url("/hang"), Kind::Text, impatient);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    // rfind with position 0 can match only at the very start, so this compares the beginning of
    // the message and leaves the rest open.
    EXPECT_EQ(d->error().rfind("Timeout was reached", 0), 0u) << d->error();
    EXPECT_EQ(d->text, "");
}

TEST_F(DownloaderTest, TruncatedBodyIsAnError) {
    // The answer announces 1000 bytes but sends only the 9 of "only part". The piece that did
    // arrive must not be handed out as if it were the whole.
    server.serve("/short", CannedResponse::truncated("only part", 1000));
    auto d = downloader.get(server.url("/short"), Kind::Bytes);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_NE(d->error(), "");
    EXPECT_TRUE(d->bytes.empty());
}

TEST_F(DownloaderTest, BodiesOverTheSizeCapAreRefused) {
    const std::size_t cap = 64 * 1024;
    // One byte over the cap here and exactly the cap in "/exact" test both sides of the boundary:
    // a body as large as the cap is still taken.
    const std::string big(cap + 1, 'x');
    // Announced too large: refused from the header alone.
    server.serve("/announced", CannedResponse::truncated("tiny", 9u << 20));
    // Announced nothing, delivered too much: refused while streaming.
    CannedResponse unannounced = CannedResponse::ok(big);
    // Without an announced length there is nothing to refuse in advance, so the limit can be
    // noticed only by counting the bytes as they arrive.
    unannounced.omit_length = true;
    server.serve("/unannounced", unannounced);
    server.serve("/exact", CannedResponse::ok(std::string(cap, 'y')));

    Downloader::Options capped;
    capped.max_bytes = cap;
    const std::string limit_text = "response is larger than the limit of " + std::to_string(cap) + " bytes";
    for (const char* path : {"/announced", "/unannounced"}) {
        auto d = downloader.get(server.url(path), Kind::Bytes, capped);
        ASSERT_TRUE(pump_until_done(downloader, *d)) << path;
        // Both refusals read the same, so a caller cannot tell, and need not care, whether the
        // header or the count gave the body away.
        EXPECT_EQ(d->error(), limit_text) << path;
        EXPECT_TRUE(d->bytes.empty()) << path;
    }
    auto exact = downloader.get(server.url("/exact"), Kind::Bytes, capped);
    ASSERT_TRUE(pump_until_done(downloader, *exact));
    EXPECT_EQ(exact->error(), "");
    EXPECT_EQ(exact->bytes.size(), cap);

    // The default cap is 8 MiB.
    auto d = downloader.get(server.url("/announced"), Kind::Bytes);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_EQ(d->error(), "response is larger than the limit of 8388608 bytes");
}

std::string bomb(const char* name) {
    // The path starts at the source directory fixed when the tests are built, so the working
    // directory does not matter. Binary mode and stream buffer iterators bring the bytes in
    // unchanged, whitespace included.
    std::ifstream in(std::string(BRISKLANE_SOURCE_DIR) + "/tests/platform/net/bombs/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DownloaderTest, AnswersAreTakenOnlyAsTheyAre) {
    // Bombs: under a kilobyte to 64 KB that decode to 64 MiB to 1 GiB of blanks.
    struct Case {
        const char* header;
        const char* value;
        std::string body;
        bool omit_length;
        const char* error;  // "" when the answer is taken
    };
    // Coding names are compared without regard to case, and "identity" and "chunked" are passed
    // over: "identity, GZIP" is refused as "gzip", and "br, chunked" as "br". The cases with a
    // transfer coding leave out the length, because such a message is not measured by a
    // Content-Length.
    const std::vector<Case> cases = {
        {"Content-Encoding", "br", bomb("bomb.br"), false,
         "the answer is encoded as \"br\", which was not asked for"},
        {"Content-Encoding", "zstd", bomb("bomb.zst"), false,
         "the answer is encoded as \"zstd\", which was not asked for"},
        {"Content-Encoding", "identity, GZIP", bomb("bomb.gz"), false,
         "the answer is encoded as \"gzip\", which was not asked for"},
        {"content-encoding", "x-gzip", bomb("bomb.gz"), false,
         "the answer is encoded as \"x-gzip\", which was not asked for"},
        {"Transfer-Encoding", "br, chunked", bomb("bomb.br"), true,
         "the answer is encoded as \"br\", which was not asked for"},
        {"Transfer-Encoding", "gzip", bomb("bomb.gz"), true,
         "the answer is encoded as \"gzip\", which was not asked for"},
        {"Content-Encoding", "identity", "plain", false, ""},
        {"Transfer-Encoding", "chunked", "3\r\npla\r\n2\r\nin\r\n0\r\n\r\n", true, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string path = "/answer" + std::to_string(i);
        CannedResponse r = CannedResponse::ok(c.body, "application/json");
        r.headers.emplace_back(c.header, c.value);
        r.omit_length = c.omit_length;
        server.serve(path, r);
        Downloader::Options feed;
        // The packed bodies fit under this 1 MiB cap as they are sent, so the size limit does not
        // refuse them first and the error has to be the one about the encoding.
        feed.max_bytes = 1u << 20;
        auto d = downloader.get(server.url(path), Kind::Text, feed);
        ASSERT_TRUE(pump_until_done(downloader, *d)) << c.header << ": " << c.value;
        EXPECT_EQ(d->error(), c.error) << c.header << ": " << c.value;
        // An empty error text means that the answer is taken. The chunked body carries "pla" and
        // "in", 3 and 2 bytes, and must arrive joined as "plain", without the chunk sizes.
        EXPECT_EQ(d->text, *c.error ? "" : "plain") << c.header << ": " << c.value;
    }
    // A redirect's own answer may say anything; the answer it leads to counts.
    CannedResponse moved = CannedResponse::redirect("/answer6");
    moved.headers.emplace_back("Content-Encoding", "gzip");
    server.serve("/moved", moved);
    auto d = downloader.get(server.url("/moved"), Kind::Text);
    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_EQ(d->error(), "");
    EXPECT_EQ(d->text, "plain");
}

TEST_F(DownloaderTest, FollowsRedirectsUpToTheLimit) {
    server.serve("/old", CannedResponse::redirect("/new"));
    server.serve("/new", CannedResponse::ok("moved here"));
    // This path leads back to itself, so only the limit on redirects can end the download.
    server.serve("/loop", CannedResponse::redirect("/loop"));

    auto moved = downloader.get(server.url("/old"), Kind::Text);
    ASSERT_TRUE(pump_until_done(downloader, *moved));
    EXPECT_EQ(moved->error(), "");
    EXPECT_EQ(moved->status(), 200);
    EXPECT_EQ(moved->text, "moved here");

    auto looping = downloader.get(server.url("/loop"), Kind::Text);
    ASSERT_TRUE(pump_until_done(downloader, *looping));
    EXPECT_EQ(looping->error().rfind("Number of redirects hit maximum amount", 0), 0u) << looping->error();
    EXPECT_EQ(server.request_count("/loop"), 6u);  // the first request and five redirects
}

TEST_F(DownloaderTest, RedirectsNeverLeaveHttp) {
    // The file exists and can be read, so if the redirect were followed its content would show up
    // in the text.
    const auto path = write_temp_file("secret");
    server.serve("/to-file", CannedResponse::redirect("file://" + path.string()));
    server.serve("/to-ftp", CannedResponse::redirect("ftp://127.0.0.1/x"));
    Downloader::Options local;
    local.allow_file = true;  // even a caller that reads files is not led to one
    for (const char* p : {"/to-file", "/to-ftp"}) {
        auto d = downloader.get(server.url(p), Kind::Text, local);
        ASSERT_TRUE(pump_until_done(downloader, *d)) << p;
        EXPECT_NE(d->error(), "") << p;
        EXPECT_EQ(d->text, "") << p;
    }
}

TEST_F(DownloaderTest, NothingHappensWithoutPumping) {
    server.serve("/x", CannedResponse::ok("later"));
    auto d = downloader.get(server.url("/x"), Kind::Text);
    // The pause gives any work in the background time to show itself. The request must not have
    // reached the server, yet the download already counts as pending.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(d->done());
    EXPECT_EQ(downloader.pending(), 1u);
    EXPECT_TRUE(server.requests().empty());

    ASSERT_TRUE(pump_until_done(downloader, *d));
    EXPECT_EQ(d->text, "later");
}

TEST_F(DownloaderTest, DroppedDownloadsStillRunToTheirEnd) {
    server.serve("/ping", CannedResponse::ok(""));
    // The returned pointer is dropped at once, so the downloader has to keep the download alive
    // itself. From here on, pending() is the only way to see when it ends.
    downloader.get(server.url("/ping?a=1"), Kind::Text);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (downloader.pending() > 0 && std::chrono::steady_clock::now() < deadline) {
        downloader.pump();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(downloader.pending(), 0u);
    // The full list keeps the query string, so this also shows that the parameter was sent, and
    // sent just once.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/ping?a=1"});
}

TEST_F(DownloaderTest, DestroyingTheDownloaderCancelsTransfers) {
    server.serve("/hang", CannedResponse::hanging());
    // Declared outside the block so that the download outlives its downloader and can be looked at
    // afterwards.
    std::shared_ptr<Download> d;
    {
        Downloader local;
        d = local.get(server.url("/hang"), Kind::Text);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The loop pumps until the server has seen the request, so the transfer is cancelled while
        // it is under way and not before it began.
        while (server.request_count("/hang") == 0 && std::chrono::steady_clock::now() < deadline) {
            local.pump();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(server.request_count("/hang"), 1u);
        EXPECT_FALSE(d->done());
    }
    // Destroying the downloader completes what was still open, with an error, so code that still
    // holds the download and waits for done() does not wait forever.
    EXPECT_TRUE(d->done());
    EXPECT_EQ(d->error(), "download cancelled");
}

// A timed sequence that waits for a download resumes once it is done.
Routine fetch(Downloader& downloader, std::string url, std::string* out) {
    // The URL is taken by value because the routine can go on after the caller's temporary string
    // is gone. The downloader and the output string are only referred to, so both must outlive the
    // routine.
    auto d = downloader.get(std::move(url), Kind::Text);
    co_await wait_download(d);
    *out = d->error().empty() ? d->text : "error: " + d->error();
}

TEST_F(DownloaderTest, TimedSequenceAwaitsTheDownload) {
    server.serve("/seq", CannedResponse::ok("resumed"));
    Clock clock;
    Scheduler scheduler(clock);
    Component owner;
    std::string result;
    scheduler.start(owner, fetch(downloader, server.url("/seq"), &result));
    // The routine is still there after the start, waiting for its download. It leaves the
    // scheduler when it ends, which is what the loop below watches for.
    ASSERT_EQ(scheduler.size(), 1u);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (scheduler.size() > 0 && std::chrono::steady_clock::now() < deadline) {
        // Each turn stands for one frame. Pumping before resuming lets a download that finishes in
        // this turn wake the routine in the same turn, not the next one.
        ++clock.frame;
        downloader.pump();
        scheduler.resume_due();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(result, "resumed");
}

// With no download there is nothing that could ever become done, so the condition must hold from
// the start. It is called directly here, without a scheduler.
TEST(WaitDownload, AnEmptyDownloadDoesNotBlock) { EXPECT_TRUE(wait_download(nullptr).predicate()); }

}  // namespace
}  // namespace bl
