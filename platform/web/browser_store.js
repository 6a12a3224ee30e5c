// The browser's side of the page's store: the preferences and the files kept
// beside them (records, replays) in one IndexedDB database per store name.
// `open` loads everything before the game starts: the preferences for the
// store to read, the files into the page's file system. What the game writes
// in one frame goes to the database in one transaction, started when the
// frame's work is over, so that a tab closed at any moment keeps every frame
// before the last whole and loses at most that last one.
Module['blStore'] = (function () {
  var store = {
    db: null,
    prefs: [],          // [key, value] pairs as loaded; a value is a number or a string
    problem: '',        // why nothing can be saved, or the last write's failure
    pending: null,      // {prefs: Map, files: Map} of this frame's writes
    inFlight: [],       // batches handed to a transaction not yet complete
    scheduled: false,
    retryTimer: 0,
    root: '/data/',     // the folder whose files the store keeps
    lost: new Set(),    // preference keys written while nothing could be saved
  };

  function batch() {
    return { prefs: new Map(), files: new Map() };
  }

  function describe(error) {
    if (!error) return 'unknown error';
    return (error.name ? error.name + ': ' : '') + (error.message || String(error));
  }

  // Opens (or creates) the database for `name` and loads it; the promise
  // always resolves: a browser without storage, or one that refuses it,
  // leaves a store that keeps nothing, and says why in `problem`.
  store.open = function (name, fileRoot) {
    store.root = fileRoot;
    return new Promise(function (resolve) {
      var finish = function (why) {
        if (why) store.problem = why;
        resolve();
      };
      var request;
      try {
        request = indexedDB.open(name, 1);
      } catch (e) {
        finish("the browser's storage cannot be opened (" + describe(e) + ')');
        return;
      }
      request.onupgradeneeded = function () {
        var db = request.result;
        if (!db.objectStoreNames.contains('prefs')) db.createObjectStore('prefs');
        if (!db.objectStoreNames.contains('files')) db.createObjectStore('files');
      };
      request.onblocked = function () {
        finish("the browser's storage is held by another tab of the game");
      };
      request.onerror = function () {
        finish("the browser's storage cannot be opened (" + describe(request.error) + ')');
      };
      request.onsuccess = function () {
        var db = request.result;
        var tx;
        try {
          tx = db.transaction(['prefs', 'files'], 'readonly');
        } catch (e) {
          finish("the browser's storage cannot be read (" + describe(e) + ')');
          return;
        }
        var prefs = tx.objectStore('prefs');
        var keys = prefs.getAllKeys();
        var values = prefs.getAll();
        var files = [];
        var cursor = tx.objectStore('files').openCursor();
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) return;
          files.push([c.key, c.value]);
          c.continue();
        };
        tx.oncomplete = function () {
          for (var i = 0; i < keys.result.length; ++i) {
            var v = values.result[i];
            if (typeof keys.result[i] === 'string' && (typeof v === 'number' || typeof v === 'string'))
              store.prefs.push([keys.result[i], v]);
          }
          for (var j = 0; j < files.length; ++j) {
            var path = files[j][0], bytes = files[j][1];
            if (typeof path !== 'string' || !(bytes instanceof Uint8Array) || path.indexOf(fileRoot) !== 0)
              continue;
            try {
              FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
              FS.writeFile(path, bytes);
            } catch (e) {
              console.warn('store: ' + path + ' cannot be laid out: ' + describe(e));
            }
          }
          store.db = db;
          db.onversionchange = function () {
            db.close();
            store.db = null;
            store.problem = 'another tab replaced the browser\'s storage of the game';
          };
          finish('');
        };
        tx.onerror = function () {
          finish("the browser's storage cannot be read (" + describe(tx.error) + ')');
        };
      };
    });
  };

  // Queues one write; every write queued in one frame goes in one transaction.
  store.put = function (table, key, value) {
    // Files elsewhere (a check's scratch folder) are not the store's.
    if (table === 'files' && key.indexOf(store.root) !== 0) return;
    if (!store.db) {
      if (table === 'prefs') store.lost.add(key);
      return;  // nothing can be saved this session; `problem` says why
    }
    if (!store.pending) store.pending = batch();
    store.pending[table].set(key, value);
    if (!store.scheduled) {
      store.scheduled = true;
      // After the frame's code has run, before the next frame.
      Promise.resolve().then(store.commit);
    }
  };

  store.commit = function () {
    store.scheduled = false;
    var b = store.pending;
    if (!b || !store.db) return;
    store.pending = null;
    var tx;
    try {
      tx = store.db.transaction(['prefs', 'files'], 'readwrite');
      var prefs = tx.objectStore('prefs'), files = tx.objectStore('files');
      b.prefs.forEach(function (v, k) { prefs.put(v, k); });
      b.files.forEach(function (v, k) { files.put(v, k); });
    } catch (e) {
      store.failed(b, e);
      return;
    }
    store.inFlight.push(b);
    var settle = function () {
      var i = store.inFlight.indexOf(b);
      if (i >= 0) store.inFlight.splice(i, 1);
    };
    tx.oncomplete = function () {
      settle();
      if (store.inFlight.length === 0 && !store.pending) store.problem = '';
    };
    tx.onabort = function () {
      settle();
      store.failed(b, tx.error);
    };
  };

  // A batch that did not commit goes back under the newer writes and is tried
  // again a little later: nothing of it is written, or all of it.
  store.failed = function (b, error) {
    store.problem = "the browser's storage refused a write (" + describe(error) + '); will retry';
    var newer = store.pending || batch();
    newer.prefs.forEach(function (v, k) { b.prefs.set(k, v); });
    newer.files.forEach(function (v, k) { b.files.set(k, v); });
    store.pending = b;
    if (!store.retryTimer)
      store.retryTimer = setTimeout(function () {
        store.retryTimer = 0;
        store.commit();
      }, 2000);
  };

  // The preference keys written that will not reach the database as things
  // stand, sorted: those of a session without storage, and those of writes
  // that failed and wait to be tried again. A transaction under way is no
  // loss: the page cannot close before it is handed to the browser.
  store.unsaved = function () {
    var keys = new Set(store.lost);
    if (store.problem && store.pending) store.pending.prefs.forEach(function (v, k) { keys.add(k); });
    return Array.from(keys).sort();
  };

  // Whether `folder` is the one whose store this is.
  store.owns = function (folder) {
    return folder.replace(/\/*$/, '/') === store.root;
  };

  return store;
})();
