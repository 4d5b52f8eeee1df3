#!/usr/bin/env bash
# The web build and its site (installs Debian's emscripten, chromium and
# python3-markdown, and the browser tests' npm packages, when missing).
#   scripts/web.sh [build]      the web build (build-web/, preset "web") and
#                               the site in dist/web/
#   scripts/web.sh test         build, then the web runner under Node against
#                               the native runner (CTest, label web), then the
#                               site in headless chromium (tests/web/browser:
#                               screenshots into build-web/screenshots/)
#   scripts/web.sh serve [PORT] build, then serve dist/web/ on 127.0.0.1
#                               (port 8037)
#   scripts/web.sh bench        each object rendered by the web runner under
#                               Node and by the native runner: samples/s
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
what=${1:-build}
export NODE_PATH=/usr/share/nodejs # emscripten's tools need Debian's acorn

build() {
  scripts/deps.sh emscripten chromium python3-markdown
  # The native runner, which the web build is compared with.
  MX_TARGETS="mxhost mx_externals" scripts/build.sh >/dev/null
  cmake --preset web >/dev/null
  cmake --build --preset web
  /usr/bin/python3 platform/web/build_site.py "$root" "$root/build-web" "$root/dist/web"
  echo "web: site in dist/web/ ($(du -sh dist/web | cut -f1); $(stat -c %s dist/web/mx-live.wasm) bytes mx-live.wasm," \
       "$(stat -c %s dist/web/mxhost-worker.wasm) bytes mxhost-worker.wasm)" >&2
}

browser_packages() {
  (cd tests/web/browser && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund >&2; })
}

case "$what" in
  build) build ;;
  test)
    build
    ctest --test-dir build-web -L web --output-on-failure
    browser_packages
    node tests/web/browser/run.js dist/web build/bin/mxhost build-web/bin/mxhost-node build-web/screenshots
    ;;
  serve)
    build
    exec node tests/web/browser/serve.js dist/web "${2:-8037}"
    ;;
  bench) build; bash tests/web/bench.sh build/bin/mxhost build-web/bin/mxhost-node ;;
  *) echo "web.sh: unknown command \"$what\" (build, test, serve or bench)" >&2; exit 2 ;;
esac
