/*
 * Shows one banner of the set that IAS_Manager holds and opens its link when pressed. The view
 * starts transparent and Update polls the manager until a texture is there, then marks it for
 * reloading when the set's time reaches the time of the view's last refresh.
 */
#include "game/promo/ias_handler.h"

#include "game/promo/ias_manager.h"
#include "game/promo/promo_links.h"
#include "game/state/log_lines.h"
#include "platform/engine/engine.h"

namespace {
constexpr bl::Color kInvisible{1, 1, 1, 0};
constexpr bl::Color kOpaque{1, 1, 1, 1};
}  // namespace

// False without a manager, so callers may use the instance after this returns true without testing
// it themselves.
bool IAS_Handler::set_ready() const {
    IAS_Manager* m = IAS_Manager::Instance.get();
    return m && (backscreen_ad ? m->Backscreen_IASReady() : m->Main_IASReady());
}

float IAS_Handler::set_time() const {
    IAS_Manager* m = IAS_Manager::Instance.get();
    if (!m) return 0;
    return backscreen_ad ? m->BackscreenLastUpdated() : m->MainLastUpdated();
}

void IAS_Handler::Awake() {
    TextureIas = gameObject().get_component<bl::RawImage>();
    if (!textureSet && TextureIas) TextureIas->color = kInvisible;
}

void IAS_Handler::Start() {
    if (!textureSet) LoadTexture();
}

// Loading comes before the time test, so a change noticed in one call is loaded in the next. Until
// then the old image stays visible, since just the flag is cleared.
void IAS_Handler::Update() {
    if (!textureSet) LoadTexture();
    // Without a manager there is no set to follow: the view stays as it is.
    if (IAS_Manager::Instance && LastUpdated <= set_time()) {
        LastUpdated = engine().time();
        textureSet = false;
    }
}

// Each early return leaves textureSet false, so Update tries again on its next call.
void IAS_Handler::LoadTexture() {
    if (!set_ready()) return;
    IAS_Manager* m = IAS_Manager::Instance.get();
    if (!m->GetAdTexture(bannerID, backscreen_ad)) return;
    bl::Texture image = m->GetAdTexture(bannerID, backscreen_ad);
    if (!TextureIas) return;
    TextureIas->texture = std::move(image);
    textureSet = true;
    // Made opaque only once a texture is assigned, so an empty view is never shown.
    TextureIas->color = kOpaque;
}

void IAS_Handler::FncBtnPress() {
    // Logged before any test, so a press is recorded even when no link opens.
    engine().log().write(gameObject().name() + game::log_lines::BannerClicked);
    if (!set_ready()) return;
    const std::string url = IAS_Manager::Instance->GetAdURL(bannerID, backscreen_ad);
    if (url.empty()) return;
    if (!promo::is_openable_link(url)) {
        engine().log().write("IAS banner link not opened (only http, https and market links are): " +
                             promo::printable(url));
        return;
    }
    engine().open_url(url);
}

void IAS_Handler::describe(bl::ClassBuilder<IAS_Handler>& c) {
    c.field("bannerID", &IAS_Handler::bannerID)
        .field("backscreen_ad", &IAS_Handler::backscreen_ad)
        .field("textureSet", &IAS_Handler::textureSet)
        .field("LastUpdated", &IAS_Handler::LastUpdated)
        .field("TextureIas", &IAS_Handler::TextureIas)
        .op("FncBtnPress", &IAS_Handler::FncBtnPress);
}
