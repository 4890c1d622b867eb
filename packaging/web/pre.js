// Runs in the game's module before its program starts (linked with --pre-js): the saved files
// brought back from the browser's storage, and the routines the page calls on the instance.

// The game's folder, in memory. Its files are read from IndexedDB before the program starts. A
// save ends with its temporary file renamed onto the save's name: that file is then written back
// (with any whose storing failed before), and the page's other tabs are told, so that each reads
// it before its own next save and merges it as the desktop merges another copy's save. Files are
// written and read one by one, never the whole folder: a tab that started before another made a
// file must not remove it. The database is IDBFS's, as earlier versions of the page kept it; it
// is opened for each use and closed after, so that a store the browser cleared meanwhile is made
// again at the next save rather than left as a connection that is closing.
var SAVES = '/panacella';
var STORE = 'FILE_DATA'; // IDBFS's object store: path -> {timestamp, mode, contents}
var STORE_VERSION = 21;  // IDBFS's database version
// 'none': this browser has no IndexedDB, nothing is kept; 'unread': the store is there but could
// not be read at start, so it is never written until a later reading succeeds; 'read'.
var saves = 'read';
var saveCount = 0; // saves made in this tab: a read from the storage made meanwhile is stale
var unstored = {}; // paths saved in memory whose storing has not yet succeeded
var storing = false, storeAgain = false;
var others = typeof BroadcastChannel == 'function' ? new BroadcastChannel('panacella-saves')
                                                      : null;

function tellPage(text) {
  if (Module['panacellaNotice']) Module['panacellaNotice'](text);
  else err(text);
}

// Opens the saves' database, making its store when it is new (a first visit, or the site's data
// cleared): fn(db, fresh), or failed(why) when it cannot be opened.
function openSaves(fn, failed) {
  var req;
  try {
    req = indexedDB.open(SAVES, STORE_VERSION);
  } catch (e) {
    return failed(e);
  }
  var fresh = false;
  req.onupgradeneeded = function(e) {
    var db = req.result;
    fresh = e.oldVersion == 0 || !db.objectStoreNames.contains(STORE);
    var store = db.objectStoreNames.contains(STORE) ? req.transaction.objectStore(STORE)
                                                    : db.createObjectStore(STORE);
    if (!store.indexNames.contains('timestamp'))
      store.createIndex('timestamp', 'timestamp', {unique: false});
  };
  req.onsuccess = function() {
    var db = req.result;
    db.onversionchange = function() { db.close(); };
    try {
      fn(db, fresh);
    } catch (e) {
      db.close();
      failed(e);
    }
  };
  req.onerror = function(e) {
    e.preventDefault();
    failed(req.error);
  };
  req.onblocked = function() { failed('blocked'); };
}

// Every file the store holds: done({path: entry}) or failed(why).
function readStore(done, failed) {
  openSaves(function(db) {
    var tx = db.transaction([STORE], 'readonly'), entries = {};
    var store = tx.objectStore(STORE);
    store.openCursor().onsuccess = function(e) {
      var c = e.target.result;
      if (!c) return;
      if (c.value && c.value.contents && FS.isFile(c.value.mode)) entries[c.key] = c.value;
      c.continue();
    };
    tx.oncomplete = function() {
      db.close();
      done(entries);
    };
    tx.onabort = tx.onerror = function(e) {
      if (e) e.preventDefault();
      db.close();
      failed(tx.error);
    };
  }, failed);
}

// A file of the store into the game's folder (when it differs from what is there).
function takeUp(path, entry) {
  var mine = null;
  try { mine = FS.stat(path).mtime.getTime(); } catch (e) {}
  if (mine === entry.timestamp.getTime()) return;
  FS.writeFile(path, entry.contents, {canOwn: false});
  FS.chmod(path, entry.mode);
  FS.utime(path, entry.timestamp, entry.timestamp);
}

// The save files the game holds now: its folder's regular files, its temporaries left out.
function heldSaves() {
  return FS.readdir(SAVES).filter(function(n) {
    if (n == '.' || n == '..' || /\.tmp$/.test(n)) return false;
    try { return FS.isFile(FS.stat(SAVES + '/' + n).mode); } catch (e) { return false; }
  }).map(function(n) { return SAVES + '/' + n; });
}

function entryOf(path) {
  var st = FS.stat(path);
  return {timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path)};
}

// A store that did not take a save (it cannot be opened, its quota is full, it went away): the
// game shows its notice that nothing could be saved, once a run, and the next save tries again.
function storeFailed(why) {
  err('save not stored: ' + why);
  if (gameRuns()) _panacella_save_failed();
}

function gameRuns() { return runtimeInitialized && !runtimeExited && !ABORT; }

// Writes what is waiting to the store. Never called from inside the game's own calls: a failure
// here must not unwind through them.
function storeWaiting() {
  if (storing) return void (storeAgain = true);
  var paths = Object.keys(unstored);
  if (!paths.length) return;
  storing = true;
  function finish() {
    storing = false;
    if (storeAgain) {
      storeAgain = false;
      setTimeout(storeWaiting, 0);
    }
  }
  function failed(why) {
    finish();
    storeFailed(why);
  }
  if (saves == 'unread') {
    // What the store holds is taken up first, as another copy's save would be, and the game
    // saves again over it, merging what it holds with what the store held, and reads the whole.
    readStore(function(entries) {
      saves = 'read';
      Object.keys(entries).forEach(function(p) { takeUp(p, entries[p]); });
      finish();
      if (gameRuns()) _panacella_saves_read_late();
      storeWaiting();
    }, failed);
    return;
  }
  openSaves(function(db, fresh) {
    // A store made anew (the site's data cleared while the game ran) gets everything the game
    // holds, not only what it saved last.
    if (fresh) heldSaves().forEach(function(p) { unstored[p] = 1; });
    paths = Object.keys(unstored);
    var tx = db.transaction([STORE], 'readwrite'), store = tx.objectStore(STORE);
    paths.forEach(function(p) {
      try {
        store.put(entryOf(p), p);
      } catch (e) {
        if (!(e instanceof FS.ErrnoError)) throw e; // removed since: nothing to store
      }
    });
    tx.oncomplete = function() {
      db.close();
      paths.forEach(function(p) { delete unstored[p]; });
      finish();
      if (others) paths.forEach(function(p) { others.postMessage(p); });
    };
    tx.onabort = function() {
      db.close();
      failed(tx.error || 'aborted');
    };
    tx.onerror = function(e) { e.preventDefault(); };
  }, failed);
}

function storeSave(path) {
  saveCount++;
  if (saves == 'none') return;
  unstored[path] = 1;
  setTimeout(storeWaiting, 0);
}

// Takes up the files another tab stored, unless this tab saved while they were read.
function readSaves() {
  if (saves != 'read') return;
  var count = saveCount;
  readStore(function(entries) {
    if (count != saveCount) return;
    Object.keys(entries).forEach(function(p) { takeUp(p, entries[p]); });
  }, function() {});
}

Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  FS.mkdir(SAVES);
  var db = null;
  try { db = typeof indexedDB == 'object' && indexedDB; } catch (e) {}
  if (!db) {
    saves = 'none';
    FS.chdir(SAVES);
    tellPage('This browser keeps no data for the page (no IndexedDB): the game plays, but ' +
             'nothing it earns is saved.');
    return;
  }
  addRunDependency('panacella-saves');
  readStore(function(entries) {
    Object.keys(entries).forEach(function(p) {
      if (p.indexOf(SAVES + '/') == 0) takeUp(p, entries[p]);
    });
    FS.chdir(SAVES);
    removeRunDependency('panacella-saves');
  }, function(why) {
    err('saves not read: ' + why);
    saves = 'unread';
    FS.chdir(SAVES);
    removeRunDependency('panacella-saves');
  });
  var rename = FS.rename;
  FS.rename = function(from, to) {
    rename(from, to);
    var path = PATH_FS.resolve(to); // the program names its files from the folder it is in
    if (path.indexOf(SAVES + '/') == 0) storeSave(path);
  };
  if (others) others.onmessage = readSaves;
  document.addEventListener('visibilitychange', function() {
    if (!document.hidden) readSaves();
  });
});

Module['onExit'] = function(status) {
  if (typeof WebPage != 'undefined') WebPage.stop();
  if (Module['panacellaExit']) Module['panacellaExit'](status);
};

// Said in the page's words: the runtime's own message ends with advice for whoever built it.
Module['onAbort'] = function(what) {
  if (typeof WebPage != 'undefined') WebPage.stop();
  var why = String((what && what.message) || what || 'unknown').split('. Build with')[0];
  if (Module['panacellaMessage']) Module['panacellaMessage']('The game stopped on an error: ' + why);
  if (Module['panacellaExit']) Module['panacellaExit'](1);
};

Module['panacellaBrowserFullscreen'] = function(on) {
  _panacella_browser_fullscreen(on ? 1 : 0);
};
