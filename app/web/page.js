// The page around the game: where its output goes, its store (?data=NAME),
// the scenario it runs (?scenario=FILE, fetched before the game starts), the
// canvas's size, the device's tilt, and sound that starts at the first
// touch or key, as browsers require.
(function () {
  var params = new URLSearchParams(location.search);
  var consoleText = document.getElementById('console');
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');

  function out(text) {
    consoleText.textContent += text + '\n';
  }
  Module['canvas'] = canvas;
  Module['print'] = function (text) { out(text); console.log(text); };
  Module['printErr'] = function (text) { out(text); console.warn(text); };
  // The first frame a player can play: the page's time to it, for the benchmark.
  Module['blReady'] = function () {
    Module['blReadyAt'] = performance.now();
    status.classList.add('hidden');
  };
  Module['blEnded'] = function (text) {
    status.textContent = text;
    status.classList.remove('hidden');
  };
  Module['onAbort'] = function (what) {
    Module['blEnded']('Brisklane stopped: ' + what);
    document.title = 'brisklane: exit 1';
  };
  if (params.get('scenario') !== null || params.get('bench') !== null) status.classList.add('hidden');

  Module['preRun'] = (Module['preRun'] || []).concat([function () {
    // Where the game finds what it ships (the packaged courses).
    ENV['BRISKLANE_DATA_DIR'] = '/brisklane';
    var name = params.get('data');
    addRunDependency('brisklane-store');
    Module['blStore'].open(name ? 'brisklane:' + name : 'brisklane', '/data/').then(function () {
      removeRunDependency('brisklane-store');
    });
    var scenario = params.get('scenario');
    if (scenario !== null) {
      addRunDependency('brisklane-scenario');
      fetch(new URL(scenario, location.href), { cache: 'no-store' })
        .then(function (r) { return r.ok ? r.text() : Promise.reject(new Error('HTTP ' + r.status)); })
        .then(function (text) { Module['blScenario'] = text; })
        .catch(function (e) { out('brisklane: cannot read ' + scenario + ': ' + e.message); })
        .finally(function () { removeRunDependency('brisklane-scenario'); });
    }
  }]);

  // Tilt: the device's roll, as the screen is held, to -1 .. 1 at 35 degrees.
  function onTilt(e) {
    if (e.gamma === null || e.beta === null) return;
    var angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    var roll = angle === 90 ? e.beta : angle === -90 || angle === 270 ? -e.beta : angle === 180 ? -e.gamma : e.gamma;
    Module['blTilt'] = Math.max(-1, Math.min(1, roll / 35));
  }
  var tiltAsked = false;
  function askTilt() {
    if (tiltAsked || typeof DeviceOrientationEvent === 'undefined') return;
    tiltAsked = true;
    // Some browsers give the orientation only once the player agrees, and ask only from a touch.
    if (typeof DeviceOrientationEvent.requestPermission === 'function') {
      DeviceOrientationEvent.requestPermission().then(function (answer) {
        if (answer === 'granted') window.addEventListener('deviceorientation', onTilt);
      }).catch(function () {});
    } else {
      window.addEventListener('deviceorientation', onTilt);
    }
  }

  // Sound may start only from a touch or a key: every audio context the game
  // made is resumed at the first one (and at later ones, should the browser
  // have suspended it again).
  function unlockAudio() {
    var contexts = [];
    if (Module['SDL2'] && Module['SDL2'].audioContext) contexts.push(Module['SDL2'].audioContext);
    if (typeof SDL2 !== 'undefined' && SDL2.audioContext) contexts.push(SDL2.audioContext);
    contexts.forEach(function (c) { if (c.state !== 'running' && c.resume) c.resume(); });
  }
  function firstTouch() {
    unlockAudio();
    askTilt();
    canvas.focus();
  }
  ['pointerdown', 'touchend', 'keydown', 'mousedown'].forEach(function (type) {
    window.addEventListener(type, firstTouch, { capture: true, passive: true });
  });
  // F11 is full screen as on the desktop, asked for while the key is down (a
  // browser grants it only then); the game's own switch (in the help) asks too.
  window.addEventListener('keydown', function (e) {
    if (e.key !== 'F11' || e.repeat) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
  }, true);

  // Touches on the canvas are the game's: no scrolling, zooming or long-press menu.
  ['touchstart', 'touchmove'].forEach(function (type) {
    canvas.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
})();
