// Runs in the game's module before its program starts (linked with --pre-js): the saved files
// brought back from the browser's storage, and the routines the page calls on the instance.

// The game's folder. Its files are read from IndexedDB before the program starts. A save ends
// with its temporary file renamed onto the save's name: that file alone is then written back,
// and the page's other tabs are told, so that each reads it before its own next save and merges
// it as the desktop merges another copy's save. Files are written and read one by one, never
// the whole folder: a tab that started before another made a file must not remove it.
var SAVES = '/panacella';
var saveCount = 0; // saves made in this tab: a read from the storage made meanwhile is stale
var others = typeof BroadcastChannel == 'function' ? new BroadcastChannel('panacella-saves')
                                                      : null;

function savesStore(mode, fn) {
  IDBFS.getDB(SAVES, function(e, db) {
    if (e) return err('saves: ' + e);
    var tx = db.transaction([IDBFS.DB_STORE_NAME], mode);
    fn(tx.objectStore(IDBFS.DB_STORE_NAME), tx);
  });
}

function storeSave(path) {
  saveCount++;
  IDBFS.loadLocalEntry(path, function(e, entry) {
    if (e) return err('save not stored: ' + e);
    savesStore('readwrite', function(store, tx) {
      IDBFS.storeRemoteEntry(store, path, entry, function(e) {
        if (e) err('save not stored: ' + e);
      });
      tx.oncomplete = function() {
        if (others) others.postMessage(path);
      };
    });
  });
}

// Takes up the files another tab stored, unless this tab saved while they were read.
function readSaves() {
  var count = saveCount;
  IDBFS.getRemoteSet(FS.lookupPath(SAVES).node.mount, function(e, remote) {
    if (e) return;
    var paths = Object.keys(remote.entries), entries = {}, left = paths.length;
    if (!left) return;
    savesStore('readonly', function(store) {
      paths.forEach(function(path) {
        IDBFS.loadRemoteEntry(store, path, function(e, entry) {
          if (!e && entry && FS.isFile(entry['mode'])) entries[path] = entry;
          if (--left || count != saveCount) return;
          Object.keys(entries).forEach(function(path) {
            var mine = null;
            try { mine = FS.stat(path).mtime.getTime(); } catch (e) {}
            if (mine !== entries[path]['timestamp'].getTime())
              IDBFS.storeLocalEntry(path, entries[path], function() {});
          });
        });
      });
    });
  });
}

Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  FS.mkdir(SAVES);
  FS.mount(IDBFS, {}, SAVES);
  addRunDependency('panacella-saves');
  FS.syncfs(true, function(e) {
    if (e) err('saves not read: ' + e);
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

Module['onAbort'] = function(what) {
  if (typeof WebPage != 'undefined') WebPage.stop();
  if (Module['panacellaMessage']) Module['panacellaMessage']('The game stopped on an error: ' + what);
  if (Module['panacellaExit']) Module['panacellaExit'](1);
};

Module['panacellaBrowserFullscreen'] = function(on) {
  _panacella_browser_fullscreen(on ? 1 : 0);
};

Module['panacellaState'] = function() {
  var a = WebPage.audio, audio = {state: 'none', rate: 0, queuedMs: 0, frames: 0, rms: 0,
                                   underruns: 0};
  if (a) {
    var queued = _web_js_audio_queued();
    audio = {state: a.ctx.state, rate: a.ctx.sampleRate,
             queuedMs: queued > 0 ? 1000 * queued / a.ctx.sampleRate : 0, frames: a.sent,
             rms: a.n ? Math.sqrt(a.sq / a.n) : 0, underruns: a.underruns};
    a.sq = 0;
    a.n = 0;
  }
  return {frames: WebPage.frames, firstFrame: WebPage.firstFrame, passes: WebPage.passes,
          ticks: _panacella_ticks(),
          keys: WebPage.heldNames(), audio: audio};
};
