#!/usr/bin/env bash
# Builds the libraries the browser build links, with Debian's emscripten, from
# Debian's own source packages: Bullet (dynamics, collision, linear maths),
# SDL2 (video, events, audio, joystick; no threads, no renderer), Dear ImGui
# (the core and the SDL back end; the game draws the UI itself) and stb's
# image reader and writer. nlohmann-json is header-only and comes from its
# Debian package. Nothing is downloaded from anywhere but Debian's archive.
#
# The result lies in a cache outside the work tree, in a folder named by a hash
# of this recipe and the compiler's version, so that a changed recipe builds
# anew and an unchanged one is not built again:
#     bash scripts/web-deps.sh        # prints the folder (PREFIX)
# PREFIX/include, PREFIX/lib and PREFIX/stamp once it is complete.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/brisklane/web
key=$( { cat "$here/web-deps.sh"; emcc --version 2>/dev/null | head -1; } | sha256sum | cut -c1-16)
prefix=$cache/deps-$key
if [ -f "$prefix/stamp" ]; then
  echo "$prefix"
  exit 0
fi

jobs=${BRISKLANE_JOBS:-3}
# emcc's JavaScript optimiser needs Debian's node-acorn, which lies where only
# Debian's own node looks by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
log() { echo "web-deps: $*" >&2; }

# Debian's source packages, through an apt configuration of our own: the
# machine's sources with their deb lines turned into deb-src ones, its lists
# and cache kept in our folder, the machine's own configuration untouched.
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/sources/machine.list"
fi
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)

src=$cache/src
mkdir -p "$src"
want=(bullet libsdl2 imgui libstb)
missing=()
for p in "${want[@]}"; do
  compgen -G "$src/${p}_*.dsc" >/dev/null || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "fetching the source packages ${missing[*]}"
  apt-get "${apt_opts[@]}" update -qq
  (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "${missing[@]}" >/dev/null)
fi

work=$(mktemp -d "$cache/build.XXXXXX")
trap 's=$?; [ $s -ne 0 ] && tail -40 "$work/log" >&2; rm -rf "$work"' EXIT
unpack() {  # unpack NAME: the upstream tarball of NAME's source package, into $work/NAME
  local tarball
  tarball=$(ls "$src/$1"_*.orig.tar.* | grep -v -- '-www' | head -1)
  mkdir -p "$work/$1"
  tar -xf "$tarball" -C "$work/$1" --strip-components=1
}

stage=$work/prefix
mkdir -p "$stage/include" "$stage/lib"
flags="-O2"

log "Bullet"
unpack bullet
emcmake cmake -S "$work/bullet" -B "$work/bullet/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
  -DCMAKE_INSTALL_PREFIX="$stage" >>"$work/log"
cmake --build "$work/bullet/build" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >>"$work/log"
for lib in BulletDynamics BulletCollision LinearMath; do
  cp "$(find "$work/bullet/build" -name "lib$lib.a" | head -1)" "$stage/lib/"
done
(cd "$work/bullet/src" && find . -name '*.h' -exec install -D -m 644 {} "$stage/include/bullet/{}" \;)

log "SDL2"
unpack libsdl2
emcmake cmake -S "$work/libsdl2" -B "$work/libsdl2/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
  -DSDL_THREADS=OFF -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
  -DSDL_HIDAPI=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILE=OFF \
  -DCMAKE_INSTALL_PREFIX="$stage" >>"$work/log"
cmake --build "$work/libsdl2/build" -j "$jobs" >>"$work/log"
cmake --install "$work/libsdl2/build" >>"$work/log"

log "Dear ImGui"
unpack imgui
mkdir -p "$stage/include/imgui/backends"
cp "$work/imgui"/*.h "$stage/include/imgui/"
cp "$work/imgui/backends/imgui_impl_sdl.h" "$stage/include/imgui/backends/"
objs=()
for f in imgui imgui_draw imgui_tables imgui_widgets backends/imgui_impl_sdl; do
  em++ $flags -std=c++17 -I"$work/imgui" -I"$stage/include/SDL2" -c "$work/imgui/$f.cpp" \
    -o "$work/imgui/$(basename "$f").o"
  objs+=("$work/imgui/$(basename "$f").o")
done
emar rcs "$stage/lib/libimgui.a" "${objs[@]}"

log "stb"
unpack libstb
mkdir -p "$stage/include/stb"
cp "$work/libstb/stb_image.h" "$work/libstb/stb_image_write.h" "$stage/include/stb/"
printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' \
  >"$work/libstb/stb.c"
emcc $flags -I"$work/libstb" -c "$work/libstb/stb.c" -o "$work/libstb/stb.o"
emar rcs "$stage/lib/libstb.a" "$work/libstb/stb.o"

log "nlohmann-json"
cp -r /usr/include/nlohmann "$stage/include/"

date -u +%FT%TZ >"$stage/stamp"
rm -rf "$prefix"
mv "$stage" "$prefix"
log "built into $prefix"
echo "$prefix"
