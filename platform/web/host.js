// host.js -- the page's side of the web backend, compiled into each program's module: the home
// folder kept in the browser's storage, the canvas's pointer events, the page terminal's typed
// input with its line editing, and the waits that yield to the browser.
//
// The page hands the module, as it creates it:
//   glyphCanvas    the canvas element
//   glyphTerminal  { write(text), listen(onData), focus() }: the page's terminal
//   glyphLockPointer()  true when a mouse click on the canvas should lock the pointer (touch and
//                       pen never lock it: a finger is where it touches)
//   glyphTouchButtons() the button a touch or pen press stands for: 1 left, 2 right
//   glyphEnded(code)    called when the program has ended, with its exit code
//   glyphScreenShown(shown)  called when the graphics screen opens and closes
//   noInitialRun   true: no program runs; the module serves only the home folder
// and finds on it, once the module is created, `glyph`: { home, synced(), report(), layout(),
// waiting(), pointerEvents(), closeScreen(), interrupt(), hangUp(), written(), kept(),
// keptOnLeaving(), filesEnded() }.
//
// Leaving the page is a hang-up: the program takes it as its terminal's SIGHUP, so the editor
// keeps unsaved icons in NAME.save as on the desktop. What the program writes while the page goes
// is copied into localStorage too, which is written at once, and put into the home folder on the
// next visit should the browser's storage not have got it.
// SPDX-License-Identifier: MIT

var glyphHost = (function () {
  'use strict';
  var HOME = '/home/web_user';
  var SAMPLE = '/sample/glyphtry.dat';
  var MOST_EVENTS = 1024;
  var canvas = Module['glyphCanvas'] || null;
  var terminal = Module['glyphTerminal'] || null;
  var context = null;
  var listening = new AbortController();

  var events = [];     // pointer events not yet taken: [kind, a, b, buttons]
  var bytes = [];      // typed bytes ready to be read; -1 is the input's end
  var line = [];       // the line being typed, in line mode
  var raw = false;     // the last read asked for keys one at a time
  var focusAsked = false;
  var resizedFlag = true;
  var layout = { x: 0, y: 0, w: 0, h: 0 };
  var open = false;
  var pointerEvents = 0;  // pointer events the canvas has seen

  var wake = null;     // resolves the wait under way
  var wakeOn = 0;
  var waitingNow = false;

  var syncing = Promise.resolve();
  var dirty = false;
  var persisting = false;  // the call to the browser's storage is persist()'s own
  var storageError = null;
  var report = '';     // the last run-time error report the program wrote
  var outputLine = '';
  var kept = '';       // the rescue file the program named on its error output
  var signalQueued = 0;   // an ending signal for the program's next wait (SIGINT, SIGHUP)
  var leaving = false;    // the page is going: files written now are kept in localStorage too
  var touched = [];       // files the program wrote while the page was going
  var written = null;     // { name, size } of the last file the program wrote in the home folder
  var keptOnLeaving = []; // files of the last visit put back from localStorage on this one
  var KEPT_PREFIX = 'glyph.kept:';

  // An ending signal for the program, taken by its next wait: SIGINT (2) for Ctrl-C and the
  // page's Stop button, SIGHUP (1) when the page goes.
  function raise(signalNumber) {
    if (!signalQueued) signalQueued = signalNumber;
    if (wake) wake();
  }

  function notify(kind) {
    if (wake && (wakeOn & kind)) {
      wake();
    }
  }

  // ---- the home folder

  // The browser's storage is written after every change, in the background; `synced()` says when
  // it has all gone there.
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

  function storage() {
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

  // The files written while the page went, into localStorage, which keeps them even when the
  // browser's storage of the home folder does not finish before the page is gone.
  function keepTouched() {
    var store = storage();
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
    var store = storage();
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

  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    // A program's fsync waits for the browser's storage. While the page goes that wait would
    // never end, and what the program still had to do (a rescue file's rename) would not be
    // done: then fsync returns at once, and the files go to localStorage and, as far as the
    // browser gets, to its storage through persist().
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
  });

  // ---- the program's run

  // Main's own return cannot end the run here: its first wait has already returned to the browser
  // by then. So main is called as an asynchronous function, which resolves with its exit code.
  var runsProgram = !Module['noInitialRun'];
  Module['noInitialRun'] = true;

  function ended(code) {
    if (leaving) keepTouched();
    listening.abort();
    wake = null;
    waitingNow = false;
    if (Module['glyphEnded']) Module['glyphEnded'](code);
  }

  function stopped(error) {
    listening.abort();
    wake = null;
    if (Module['onAbort']) Module['onAbort'](String(error && error.message || error));
  }

  // The program's error output goes to the page as it is; the rescue file it names is noted.
  var pagePrintErr = Module['printErr'];
  Module['printErr'] = function (text) {
    var found = /the unsaved icons are in (.+)$/.exec(text);
    if (found) kept = found[1];
    if (pagePrintErr) pagePrintErr(text);
  };

  var initialized = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function () {
    if (initialized) initialized();
    if (!runsProgram) return;
    var result;
    try {
      result = ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });  // no arguments
    } catch (error) {
      if (error instanceof ExitStatus) ended(error.status); else stopped(error);
      return;
    }
    Promise.resolve(result).then(ended, function (error) {
      if (error instanceof ExitStatus) ended(error.status); else stopped(error);
    });
  };

  // ---- the canvas

  function backingPoint(event) {
    var box = canvas.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return [0, 0];
    return [Math.floor((event.clientX - box.left) * canvas.width / box.width),
            Math.floor((event.clientY - box.top) * canvas.height / box.height)];
  }

  function queue(event) {
    var last = events[events.length - 1];
    // Motions in a row with the same buttons are one motion to a poll.
    if (last && last[0] === event[0] && last[3] === event[3] && event[0] <= 2) {
      if (event[0] === 1) {
        last[1] = event[1];
        last[2] = event[2];
      } else {
        last[1] += event[1];
        last[2] += event[2];
      }
    } else {
      if (events.length >= MOST_EVENTS) events.shift();
      events.push(event);
    }
    notify(1);
  }

  function locked() {
    return document.pointerLockElement === canvas;
  }

  // A touch or a pen's tip presses the button the page's touch setting names; a pen's own barrel
  // button stays the right button.
  function buttonsOf(event) {
    var buttons = event.buttons & 7;
    if (event.pointerType === 'mouse' || !(buttons & 1)) return buttons;
    var wanted = Module['glyphTouchButtons'] ? Module['glyphTouchButtons']() : 1;
    return (buttons & ~1) | wanted;
  }

  function onPointer(event) {
    if (!open) return;
    ++pointerEvents;
    if (event.type === 'pointerdown') {
      // A drag that leaves the canvas still belongs to it; a locked pointer needs no capture.
      if (!locked()) {
        try {
          canvas.setPointerCapture(event.pointerId);
        } catch (error) {
          // the pointer is gone already
        }
      }
      var wanted = Module['glyphLockPointer'];
      if (event.pointerType === 'mouse' && wanted && wanted() && !locked() &&
          canvas.requestPointerLock) {
        var asked = canvas.requestPointerLock();
        if (asked && asked.catch) asked.catch(function () {});
      }
    }
    event.preventDefault();
    if (locked()) {
      var box = canvas.getBoundingClientRect();
      var sx = box.width > 0 ? canvas.width / box.width : 1;
      var sy = box.height > 0 ? canvas.height / box.height : 1;
      queue([2, Math.round(event.movementX * sx * 1000), Math.round(event.movementY * sy * 1000),
             buttonsOf(event)]);
    } else {
      var at = backingPoint(event);
      queue([1, at[0], at[1], buttonsOf(event)]);
    }
  }

  function onButtonsLost() {
    if (open) queue([3, 0, 0, 0]);
  }

  if (canvas) {
    var options = { signal: listening.signal };
    ['pointerdown', 'pointerup', 'pointermove'].forEach(function (type) {
      canvas.addEventListener(type, onPointer, options);
    });
    canvas.addEventListener('pointercancel', onButtonsLost, options);
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); }, options);
    window.addEventListener('blur', onButtonsLost, options);
    var watcher = new ResizeObserver(function () {
      resizedFlag = true;
      notify(4);
    });
    watcher.observe(canvas);
    listening.signal.addEventListener('abort', function () { watcher.disconnect(); });
  }

  // ---- the terminal

  var encoder = new TextEncoder();
  var decoder = new TextDecoder('utf-8');

  function echo(text) {
    if (terminal) terminal.write(text);
  }

  function pushText(text) {
    var encoded = encoder.encode(text);
    for (var i = 0; i < encoded.length; ++i) bytes.push(encoded[i]);
  }

  // Line mode: typed characters are echoed, Backspace edits, Enter ends the line, Ctrl-D at the
  // start of a line ends the input; cursor and function keys do nothing. Keys one at a time (raw)
  // arrive as the terminal sends them, escape sequences whole, for the key parser.
  function typedLine(text) {
    var chars = Array.from(text);
    for (var i = 0; i < chars.length; ++i) {
      var c = chars[i];
      if (c === '\x1b') {
        var found = /^\x1b[\[O][0-9;]*[A-Za-z~]/.exec(chars.slice(i).join(''));
        if (found) i += found[0].length - 1;
      } else if (c === '\r' || c === '\n') {
        echo('\r\n');
        outputLine = '';  // the echoed line break starts a new line of output
        pushText(line.join('') + '\n');
        line = [];
      } else if (c === '\x7f' || c === '\b') {
        if (line.length) {
          line.pop();
          echo('\b \b');
        }
      } else if (c === '\x03') {
        raise(2);  // Ctrl-C: SIGINT, as a terminal's line discipline sends it
      } else if (c === '\x04') {
        if (line.length === 0) bytes.push(-1);
      } else if (c >= ' ') {
        line.push(c);
        echo(c);
      }
    }
  }

  if (terminal) {
    terminal.listen(function (text) {
      if (listening.signal.aborted) return;
      if (raw) {
        // Ctrl-C interrupts in either mode, as with a terminal's ISIG.
        if (text.indexOf('\x03') >= 0) raise(2);
        pushText(text.replace(/\x03/g, ''));
      } else {
        typedLine(text);
      }
      if (bytes.length) notify(2);
    });
  }

  function noteOutput(text) {
    // The run-time report is one whole line of its own; the page shows the last one at the end.
    outputLine += text;
    var lines = outputLine.split('\n');
    outputLine = lines.pop();
    if (outputLine.length > 4096) outputLine = outputLine.slice(-4096);
    lines.forEach(function (l) {
      if (/^Runtime error \d{3} at .*\.\r?$/.test(l)) report = l.replace(/\r$/, '');
    });
  }

  Module['glyph'] = {
    home: HOME,
    synced: function () { return syncing.then(function () { return storageError; }); },
    report: function () { return report; },
    layout: function () { return { x: layout.x, y: layout.y, w: layout.w, h: layout.h,
                                   width: canvas ? canvas.width : 0,
                                   height: canvas ? canvas.height : 0 }; },
    // True while the program waits with nothing queued for it: no pointer event, no key, and no
    // new size of the open screen that the next frame has still to be fitted to.
    waiting: function () {
      return waitingNow && events.length === 0 && bytes.length === 0 && !(open && resizedFlag);
    },
    pointerEvents: function () { return pointerEvents; },
    // Closes the screen as a window's close button does: the program decides what that means.
    closeScreen: function () {
      if (open) queue([4, 0, 0, 0]);
    },
    // Ctrl-C, as the desktop's terminal sends it.
    interrupt: function () { raise(2); },
    // The page is going: a hang-up, and what is written from now on is kept in localStorage too.
    hangUp: function () {
      leaving = true;
      raise(1);
    },
    // { name, size } of the last file written in the home folder, or null.
    written: function () { return written; },
    // The rescue file the program wrote as it stopped, or ''.
    kept: function () { return kept; },
    // The files the last visit kept as the page went, now in the home folder.
    keptOnLeaving: function () { return keptOnLeaving.slice(); }
  };

  return {
    hasCanvas: function () { return canvas !== null; },
    openCanvas: function (title) {
      open = true;
      resizedFlag = true;
      context = canvas.getContext('2d', { alpha: false });
      canvas.classList.add('open');
      if (Module['glyphScreenShown']) Module['glyphScreenShown'](true);
      // Typed keys wait until the program asks for them, and the terminal asks for the focus
      // again then; meanwhile its blinking caret would keep the page busy.
      if (document.activeElement && document.activeElement !== document.body)
        document.activeElement.blur();
      focusAsked = false;
      if (title) canvas.setAttribute('aria-label', title + ' graphics screen');
    },
    closeCanvas: function () {
      open = false;
      events = [];
      if (locked()) document.exitPointerLock();
      if (context) {
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
      }
      canvas.classList.remove('open');
      if (Module['glyphScreenShown']) Module['glyphScreenShown'](false);
    },
    fitCanvas: function () {
      var ratio = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.min(8192, Math.round(canvas.clientWidth * ratio)));
      var h = Math.max(1, Math.min(8192, Math.round(canvas.clientHeight * ratio)));
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
      resizedFlag = false;
      return w * 65536 + h;
    },
    resized: function () { return resizedFlag; },
    noteLayout: function (x, y, w, h) { layout = { x: x, y: y, w: w, h: h }; },
    putPixels: function (pointer, w, h, x, y, rw, rh) {
      if (!context || canvas.width !== w || canvas.height !== h) return;
      var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, w * h * 4), w, h);
      context.putImageData(image, 0, 0, x, y, rw, rh);
    },
    takePointerEvent: function (out) {
      var event = events.shift();
      if (!event) return 0;
      HEAP32.set(event, out >> 2);
      return event[0];
    },
    // Keeps only the events that change the buttons, starting from `buttons`.
    dropMotion: function (buttons) {
      events = events.filter(function (event) {
        var keep = event[0] >= 3 || event[3] !== buttons;
        if (event[0] <= 3) buttons = event[0] === 3 ? 0 : event[3];
        return keep;
      });
    },
    takeByte: function (wantRaw) {
      raw = wantRaw;
      if (bytes.length) {
        focusAsked = false;
        return bytes.shift();
      }
      if (!focusAsked && terminal) {
        focusAsked = true;
        terminal.focus();
      }
      return -2;
    },
    bytesQueued: function () { return bytes.length; },
    // What was typed before a question is no answer to it.
    discardTyped: function () {
      bytes = [];
      line = [];
    },
    write: function (pointer, length) {
      var text = decoder.decode(HEAPU8.subarray(pointer, pointer + length), { stream: true });
      noteOutput(text);
      echo(text.replace(/\r?\n/g, '\r\n'));
    },
    // The ending signal queued for the program, once, or 0.
    takeSignal: function () {
      var s = signalQueued;
      signalQueued = 0;
      return s;
    },
    wait: function (on, timeoutMs) {
      if (((on & 1) && events.length) || ((on & 2) && bytes.length) || ((on & 4) && resizedFlag) ||
          signalQueued)
        return Promise.resolve();
      return new Promise(function (resolve) {
        var timer = null;
        var done = function () {
          wake = null;
          waitingNow = false;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (timeoutMs >= 0) timer = setTimeout(done, timeoutMs);
        waitingNow = true;
        wakeOn = on;
        wake = done;
      });
    }
  };
})();
