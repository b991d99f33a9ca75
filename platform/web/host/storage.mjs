// storage.mjs -- the home folder in the browser's storage: mounted and filled before the program
// starts, written back after every change, and kept in localStorage too while the page goes
// SPDX-License-Identifier: MIT

export var HOME = '/home/web_user';
var SAMPLE = '/sample/glyphtry.dat';
var KEPT_PREFIX = 'glyph.kept:';

var syncing = Promise.resolve();
var dirty = false;
var persisting = false;  // the call to the browser's storage is persist()'s own
var storageError = null;
var leaving = false;     // the page is going: files written now are kept in localStorage too
var touched = [];        // files the program wrote while the page was going
var written = null;      // { name, size } of the last file the program wrote in the home folder
var keptOnLeaving = [];  // files of the last visit put back from localStorage on this one

// The browser's storage is written after every change, in the background; `synced()` says when
// it has all gone there, with the error it met, if any.
function persist() {
  dirty = true;
  syncing = syncing.then(function () {
    if (!dirty) return;
    dirty = false;
    return new Promise(function (resolve) {
      persisting = true;
      try {
        FS.syncfs(false, function (error) {
          if (error) storageError = error;
          resolve();
        });
      } finally {
        persisting = false;
      }
    });
  });
}

export function synced() {
  return syncing.then(function () { return storageError; });
}

// Every write, rename or removal in the file system is persisted, whoever makes it: the
// programs' saves and the page's uploads alike.
function noteWritten(path) {
  if (typeof path !== 'string') return;
  var full = path.charAt(0) === '/' ? path : HOME + '/' + path;
  var slash = full.lastIndexOf('/');
  if (full.slice(0, slash) !== HOME) return;
  var name = full.slice(slash + 1);
  try {
    written = { name: name, size: FS.stat(full).size };
  } catch (error) {
    return;  // gone already: a temporary file renamed into place
  }
  if (leaving && touched.indexOf(full) < 0) touched.push(full);
}

function watchChanges() {
  var close = FS.close, rename = FS.rename, unlink = FS.unlink;
  FS.close = function (stream) {
    var wrote = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
    var path = stream.path;
    var result = close.apply(FS, arguments);
    if (wrote) {
      noteWritten(path);
      persist();
    }
    return result;
  };
  FS.rename = function (from, to) {
    var result = rename.apply(FS, arguments);
    noteWritten(to);
    persist();
    return result;
  };
  FS.unlink = function () {
    var result = unlink.apply(FS, arguments);
    persist();
    return result;
  };
}

function exists(path) {
  return FS.analyzePath(path).exists;
}

function localStore() {
  try {
    return window.localStorage;
  } catch (error) {
    return null;  // storage is off for this page
  }
}

function toBase64(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function fromBase64(text) {
  var chars = atob(text), bytes = new Uint8Array(chars.length);
  for (var i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
  return bytes;
}

// The page is going: what the program writes from now on is kept in localStorage too, and its
// fsync returns at once (see mountHome).
export function startLeaving() {
  leaving = true;
}

export function isLeaving() {
  return leaving;
}

// The files written while the page went, into localStorage, which keeps them even when the
// browser's storage of the home folder does not finish before the page is gone.
export function keepTouched() {
  var store = localStore();
  if (!store) return;
  touched.forEach(function (path) {
    if (!exists(path)) return;
    try {
      store.setItem(KEPT_PREFIX + path.slice(HOME.length + 1), toBase64(FS.readFile(path)));
    } catch (error) {
      // storage full: the home folder's own storage is all there is
    }
  });
  touched = [];
}

// Files kept on the last visit's way out: into the home folder, if its storage lacks them, and
// out of localStorage once the home folder's storage has them.
function restoreKept() {
  var store = localStore();
  if (!store) return;
  var keys = [];
  for (var i = 0; i < store.length; ++i) {
    var key = store.key(i);
    if (key && key.indexOf(KEPT_PREFIX) === 0) keys.push(key);
  }
  keys.forEach(function (key) {
    var name = key.slice(KEPT_PREFIX.length);
    var path = HOME + '/' + name;
    var bytes;
    try {
      bytes = fromBase64(store.getItem(key) || '');
    } catch (error) {
      store.removeItem(key);
      return;
    }
    var same = false;
    if (exists(path)) {
      var now = FS.readFile(path);
      same = now.length === bytes.length && now.every(function (b, k) { return b === bytes[k]; });
    }
    if (!same) FS.writeFile(path, bytes);
    keptOnLeaving.push(name);
  });
  if (!keys.length) return;
  persist();
  syncing.then(function () {
    if (!storageError) keys.forEach(function (key) { store.removeItem(key); });
  });
}

// Before the program starts: the home folder mounted from the browser's storage, the sample
// library in it when it has none of that name, and what the last visit kept as it went.
export function mountHome() {
  // A program's fsync waits for the browser's storage. While the page goes that wait would never
  // end, and what the program still had to do (a rescue file's rename) would not be done: then
  // fsync returns at once, and the files go to localStorage and, as far as the browser gets, to
  // its storage through persist().
  var storeSync = IDBFS.syncfs;
  IDBFS.syncfs = function (mount, populate, callback) {
    if (leaving && !populate && !persisting) {
      callback(null);
      return;
    }
    return storeSync.apply(IDBFS, arguments);
  };
  FS.mount(IDBFS, {}, HOME);
  FS.chdir(HOME);
  addRunDependency('glyph-home');
  FS.syncfs(true, function (error) {
    if (error) storageError = error;  // no storage: the folder lasts for this run only
    watchChanges();
    if (!exists(HOME + '/glyphtry.dat') && exists(SAMPLE))
      FS.writeFile(HOME + '/glyphtry.dat', FS.readFile(SAMPLE));
    restoreKept();
    removeRunDependency('glyph-home');
  });
}

// { name, size } of the last file written in the home folder, or null.
export function lastWritten() {
  return written;
}

// The files the last visit kept as the page went, now in the home folder.
export function keptLastTime() {
  return keptOnLeaving.slice();
}
