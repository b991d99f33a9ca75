// page.js -- the page's own script: lays the screen and the terminal out for the window, starts a
// program in them, says in words how it ended, keeps its work when the page goes, and moves files
// in and out of the home folder the programs see
// SPDX-License-Identifier: MIT
(function () {
  'use strict';

  var SCREEN_W = 640;
  var LIBRARY_BYTES = 1920;       // 32 icons of 60 bytes
  var LIBRARY_MOST = 1979;        // the editor reads 32 records from a file up to this long
  var TERM_FONT = 'DejaVu Sans Mono, Liberation Mono, monospace';
  var COLS = 80;

  // Each module's code is fetched the first time it is wanted, its script and its WebAssembly at
  // once; the WebAssembly is compiled as it arrives, once for every run.
  var moduleFiles = JSON.parse(document.getElementById('modules').textContent);
  var moduleCode = {};

  function notFetched(file) {
    return new Error('the browser could not fetch its code (' + file + '); check the connection ' +
                     'and try again.');
  }

  function loadScript(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = function () {
        script.remove();
        reject(notFetched(src));
      };
      document.head.appendChild(script);
    });
  }

  function loadCode(name) {
    if (!moduleCode[name]) {
      var files = moduleFiles[name];
      var compiled = fetch(files.wasm).catch(function () {
        throw notFetched(files.wasm);
      }).then(function (response) {
        if (!response.ok) throw notFetched(files.wasm + ': ' + response.status + ' ' + response.statusText);
        // A server that does not call it WebAssembly gets it compiled once it has all arrived.
        if (/^application\/wasm\b/.test(response.headers.get('Content-Type') || ''))
          return WebAssembly.compileStreaming(response);
        return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
      });
      moduleCode[name] = Promise.all([loadScript(files.script), compiled]).then(function (loaded) {
        return { create: window[files.create], compiled: loaded[1] };
      });
      // A load that failed is tried afresh the next time.
      moduleCode[name].catch(function () { delete moduleCode[name]; });
    }
    return moduleCode[name];
  }

  // Creates module `name` with the page's settings in `module`; resolves when it has started.
  function createModule(name, module) {
    return loadCode(name).then(function (code) {
      return new Promise(function (resolve, reject) {
        module.instantiateWasm = function (imports, receive) {
          WebAssembly.instantiate(code.compiled, imports).then(function (instance) {
            receive(instance, code.compiled);
          }, reject);
          return {};
        };
        code.create(module).then(resolve, reject);
      });
    });
  }

  var $ = function (id) { return document.getElementById(id); };
  var body = document.body;
  var canvas = $('screen');
  var screenBox = $('screen-box');
  var statusText = $('status-text');
  var statusDetail = $('status-detail');
  var notice = $('notice');
  var runAgain = $('run-again');
  var closeScreen = $('close-screen');
  var stopButton = $('stop');
  var fileList = $('file-list');
  var download = $('download');
  var upload = $('upload');
  var lockPointer = $('lock-pointer');
  var touchRight = $('touch-right');
  var zoom = $('zoom');
  var promptCopy = $('prompt-copy');
  var programButtons = Array.prototype.slice.call(document.querySelectorAll('[data-program]'));

  function remembered(key, fallback) {
    try {
      var value = window.localStorage.getItem('glyph.' + key);
      return value === null ? fallback : value;
    } catch (error) {
      return fallback;
    }
  }
  function remember(key, value) {
    try {
      window.localStorage.setItem('glyph.' + key, value);
    } catch (error) {
      // storage is off: the setting lasts for this visit
    }
  }

  // ---- the terminal

  // The terminal's code arrives beside this script (index.html asks for it at once), so a
  // program's code, fetched at the click that starts it, need not wait behind it.
  var term = null;
  var onTyped = null;
  var terminalReady = import(new URL(moduleFiles.terminal, document.baseURI).href).then(function (xterm) {
    term = new xterm.Terminal({ cols: COLS, rows: 25, fontSize: 13, scrollback: 1000,
                                fontFamily: TERM_FONT });
    term.open($('terminal'));
    // The programs read no Tab: Tab and Shift+Tab move the focus on, as everywhere on the page.
    term.attachCustomKeyEventHandler(function (event) { return event.key !== 'Tab'; });
    term.onData(function (text) { if (onTyped) onTyped(text); });
    laidOut = '';
    layOut();
  });

  // The line the terminal's cursor is on, as text, for the copy a screen reader reads out.
  var outputTail = '';
  function noteOutput(text) {
    outputTail = (outputTail + text.replace(/\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Za-z0-9]|\x07/g, ''))
      .slice(-2000);
  }
  function lastLine() {
    var lines = outputTail.split(/\r?\n|\r/);
    for (var i = lines.length - 1; i >= 0; --i) if (lines[i].trim()) return lines[i].trim();
    return '';
  }
  // A Y or N typed at a question is not echoed (the programs never echo a key), so the status says
  // what was chosen.
  var answered = '';
  function noteAnswer(text) {
    if (!/^[yn]$/i.test(text) || !/\(Y\/N\) \?$/.test(lastLine())) return;
    answered = 'You answered ' + text.toUpperCase() + '. ';
    statusDetail.textContent = answered + statusDetail.textContent.replace(/^You answered [YN]\. /, '');
  }
  var terminalPort = {
    write: function (text) {
      noteOutput(text);
      term.write(text);
    },
    listen: function (handler) {
      onTyped = function (text) {
        noteAnswer(text);
        handler(text);
      };
    },
    // The program waits for typing: its question goes to the screen reader too.
    focus: function () {
      promptCopy.textContent = lastLine();
      term.focus();
    }
  };

  // ---- layout: the screen gets one device pixel per screen pixel first, then the terminal
  // its room, and what is left is shared between them

  var cellRatio = null;  // a terminal cell's width and height per pixel of font size
  function measureCell() {
    var probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;line-height:normal;' +
                          'font-size:100px;font-family:' + TERM_FONT;
    probe.textContent = 'WWWWWWWWWWWWWWWWWWWW';
    body.appendChild(probe);
    var box = probe.getBoundingClientRect();
    probe.remove();
    return { w: box.width / 20 / 100, h: box.height / 100 };
  }

  function clamp(value, low, high) { return Math.max(low, Math.min(high, value)); }

  var TERM_FRAME = 12;     // the terminal's padding and border, both sides
  var PANE_HEAD = 38;      // a pane's label row and the gap under it
  function termWidth(font) { return Math.ceil(COLS * cellRatio.w * font) + TERM_FRAME + 2; }
  function termRows(height, font) {
    return Math.floor((height - TERM_FRAME) / Math.ceil(cellRatio.h * font));
  }

  var zoomed = false;
  var laidOut = '';
  function layOut() {
    if (!cellRatio) cellRatio = measureCell();
    var W = document.documentElement.clientWidth, H = window.innerHeight;
    var ratio = window.devicePixelRatio || 1;
    var least = Math.ceil(SCREEN_W / ratio);  // the screen's width at a device pixel a pixel
    var gap = 12, pad = 12;
    var plan = null;

    // Wide: side by side, the header above and the status and files below.
    body.dataset.layout = 'wide';
    body.style.gridTemplateRows = '';
    var across = W - 2 * pad - gap;
    var free = H - 2 * pad - 2 * gap - 4 - $('masthead').offsetHeight - $('panel').offsetHeight - PANE_HEAD;
    var font = clamp(Math.floor(across * 0.4 / (COLS * cellRatio.w)), 13, 22);
    while (font > 9 && across - termWidth(font) < least) --font;
    var width = Math.min(Math.floor(free * 4 / 3), across - termWidth(font));
    if (width >= least) {
      while (font < 22 && termWidth(font + 1) <= across - width) ++font;
      plan = { layout: 'wide', width: width, font: font };
    }
    if (!plan) {
      // Column: the screen over the terminal, the controls beside them.
      var side = clamp(W - 2 * pad - gap - least, 260, 420);
      var roomW = W - 2 * pad - gap - side;
      // A low window keeps the terminal to a few rows, so that the screen keeps its pixels.
      var fontC = 13;
      var rowsLeast = 5 * Math.ceil(cellRatio.h * fontC) + TERM_FRAME;
      var widthC = Math.min(roomW, Math.floor((H - 2 * pad - gap - 2 * PANE_HEAD - rowsLeast - 6) * 4 / 3));
      // Too low for that: a window wider than a phone keeps this layout with a smaller screen.
      if (widthC >= least || (W >= 700 && widthC >= 320)) {
        plan = { layout: 'column', width: widthC, font: fontC };
      }
    }
    if (!plan) {
      // Narrow: one column, the screen as wide as the window; the terminal's 80 columns fit it
      // at a smaller font.
      plan = { layout: 'narrow', width: W, font: Math.floor((W - 8 - 2) * 100 / (COLS * cellRatio.w)) / 100 };
    }
    plan.font = Math.min(plan.font, Math.floor((plan.layout === 'wide' ? 10000 : plan.width - 8) * 100 /
                                               (COLS * cellRatio.w)) / 100);
    body.dataset.layout = plan.layout;
    var height = Math.round(plan.width * 3 / 4);
    var rows;
    if (plan.layout === 'wide') {
      rows = termRows(height, plan.font);
    } else if (plan.layout === 'column') {
      rows = termRows(H - 2 * pad - gap - 2 * PANE_HEAD - (height + 2) - 4, plan.font);
    } else {
      rows = 14;
    }
    rows = clamp(rows, 4, 60);
    var key = [plan.layout, plan.width, plan.font, rows, zoomed].join();
    if (key === laidOut) return;
    laidOut = key;
    screenBox.style.width = plan.width + (plan.layout === 'narrow' ? 0 : 2) + 'px';
    screenBox.style.height = height + (plan.layout === 'narrow' ? 2 : 2) + 'px';
    var scale = zoomed && plan.layout === 'narrow' ? 2 : 1;
    canvas.style.width = plan.width * scale + 'px';
    canvas.style.height = height * scale + 'px';
    screenBox.classList.toggle('zoomed', scale > 1);
    if (scale > 1) screenBox.scrollTo(0, 0);
    zoom.hidden = plan.layout !== 'narrow';
    if (term && term.options.fontSize !== plan.font) term.options.fontSize = plan.font;
    if (term && term.rows !== rows) term.resize(COLS, rows);
    $('terminal-pane').style.width = plan.layout === 'wide' ? termWidth(plan.font) + 'px' : '';
    $('screen-pane').style.width = plan.layout === 'narrow' ? '' : plan.width + 2 + 'px';
    // Beside a screen over a terminal, the header takes the height it needs and the panel the rest.
    if (plan.layout === 'column') {
      var head = $('masthead').offsetHeight;
      body.style.gridTemplateRows = head + 'px ' + Math.max(0, PANE_HEAD + height + 2 - head - gap) +
                                    'px auto';
    } else {
      body.style.gridTemplateRows = '';
    }
  }

  function setZoom(on) {
    zoomed = on;
    zoom.setAttribute('aria-pressed', String(on));
    layOut();
  }

  // ---- a program's run

  var running = null;    // { name, module } of the program under way
  var lastName = null;

  function setState(state, text, detail) {
    body.dataset.state = state;
    statusText.textContent = text;
    statusDetail.textContent = detail || '';
    programButtons.forEach(function (button) { button.disabled = state === 'running'; });
    runAgain.hidden = state !== 'ended';
    stopButton.hidden = state !== 'running';
  }

  function bytesText(count) {
    return count.toLocaleString('en-US') + (count === 1 ? ' byte' : ' bytes');
  }

  function start(name) {
    if (running) return;
    lastName = name;
    outputTail = '';
    answered = '';
    notice.textContent = '';
    if (body.dataset.layout === 'narrow') setZoom(name === 'glyphtry');
    var module = {
      glyphCanvas: canvas,
      glyphTerminal: terminalPort,
      glyphLockPointer: function () { return lockPointer.checked; },
      glyphTouchButtons: function () { return touchRight.getAttribute('aria-pressed') === 'true' ? 2 : 1; },
      print: function (text) { terminalPort.write(text + '\r\n'); },
      printErr: function (text) { terminalPort.write(text + '\r\n'); },
      glyphEnded: function (code) { finished(module, name, code); },
      glyphScreenShown: function (shown) {
        closeScreen.hidden = !shown;
        if (running && running.module === module) {
          statusDetail.textContent = answered + (shown ? 'Work on the screen; the terminal asks when it needs you.'
                                                       : 'Answer its questions in the terminal.');
        }
      },
      onAbort: function (what) { failed(name, what); }
    };
    loadCode(name);  // its download begins now, whatever else is still under way
    var started = Promise.all([terminalReady, releaseIdle()]).then(function () {
      term.reset();
      return createModule(name, module);
    });
    running = { name: name, module: module, started: started };
    delete body.dataset.exitCode;
    setState('running', name === 'glyphwr' ? 'The icon editor is running.'
                                           : 'The menu demonstration is running.',
             'Answer its questions in the terminal.');
    started.catch(function (error) { failed(name, error && error.message || error); });
    // The list after the run wants the home folder's module: its code is fetched while the program
    // runs, once the program's own has arrived, so the list then (and on the next visit) need not
    // wait for it.
    started.then(function () {
      (window.requestIdleCallback || setTimeout)(function () { loadCode('homefolder'); });
    }, function () {});
  }

  // How the run ended, in words; the exit code is the quieter detail.
  function endWords(module, name, code) {
    var glyph = module.glyph;
    var kept = glyph.kept();
    var written = glyph.written();
    if (code === 128 + 2 || code === 128 + 1) {
      return { text: kept ? 'Stopped. The unsaved icons are in ' + kept + '.' : 'Stopped.',
               select: kept };
    }
    if (glyph.report()) return { text: name + ' stopped: ' + glyph.report() };
    if (code !== 0) return { text: name + ' ended with a problem; the terminal says what.' };
    if (name === 'glyphwr') {
      if (written) return { text: 'Saved ' + written.name + ' (' + bytesText(written.size) + ').',
                            select: written.name };
      return { text: 'Ended without saving.' };
    }
    return { text: 'The demonstration ended.' };
  }

  function finished(module, name, code) {
    onTyped = null;
    closeScreen.hidden = true;
    module.glyph.synced().then(function (storageError) {
      running = null;
      var words = endWords(module, name, code);
      var text = words.text;
      if (storageError) text += ' The browser did not keep the home folder: ' + storageError;
      body.dataset.exitCode = String(code);
      setState('ended', text, name + ' ended with exit code ' + code + '.');
      listFiles(words.select);
    });
  }

  function failed(name, what) {
    onTyped = null;
    closeScreen.hidden = true;
    running = null;
    setState('ended', name + ' stopped: ' + what);
  }

  // ---- the home folder

  var keptNoted = false;
  var idle = null;  // the module that serves the home folder while no program runs
  // The home folder as the running program sees it (once it has started), or else through a
  // module made for the purpose, which runs no program. Each module mirrors the browser's storage
  // as it found it, so one serves between runs, and a program starts once that one's writes are
  // stored. The first module of a visit puts back what the last one kept as it went.
  function noteKept(module) {
    if (!keptNoted) tellKept(module.glyph.keptOnLeaving());
    return module;
  }

  function home() {
    if (running) {
      var starting = running;
      return starting.started.then(function () {
        return running === starting ? noteKept(starting.module) : home();
      }, function () { return home(); });
    }
    if (!idle) {
      var made = idle = createModule('homefolder', { noInitialRun: true, print: function () {},
                                                     printErr: function () {} }).then(noteKept);
      // A module that could not be loaded is tried afresh the next time.
      made.catch(function () { if (idle === made) idle = null; });
    }
    return idle;
  }

  // Until the idle module's writes are stored; then it is dropped, for a program's own.
  function releaseIdle() {
    var was = idle;
    idle = null;
    return was ? was.then(function (module) { return module.glyph.synced(); }, function () {})
               : Promise.resolve();
  }

  // What the last visit kept as the page went.
  function tellKept(names) {
    if (!names.length) return;
    keptNoted = true;
    notice.textContent = names.map(function (name) {
      var found = /^(.*)\.save(\.\d+)?$/.exec(name);
      return found ? 'The unsaved icons of ' + found[1] + ' were kept in ' + name + '.'
                   : name + ' was kept as the page went.';
    }).join(' ');
    listFiles(names[names.length - 1]);
  }

  function filesIn(module) {
    var FS = module.FS, folder = module.glyph.home;
    return FS.readdir(folder).filter(function (name) {
      return name !== '.' && name !== '..' && FS.isFile(FS.stat(folder + '/' + name).mode);
    }).sort();
  }

  function listFiles(selected) {
    return home().then(function (module) {
      var chosen = selected || fileList.value;
      fileList.textContent = '';
      filesIn(module).forEach(function (name) {
        var option = document.createElement('option');
        option.value = option.textContent = name;
        fileList.appendChild(option);
      });
      if (chosen) fileList.value = chosen;
      if (!fileList.value && fileList.options.length) fileList.selectedIndex = 0;
      download.disabled = fileList.options.length === 0;
    });
  }

  // What a file is, as the programs would take it.
  function describe(bytes) {
    if (bytes.length >= LIBRARY_BYTES && bytes.length <= LIBRARY_MOST) return { kind: 'library',
      text: 'an icon library of 32 icons' };
    var text = null;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (error) {
      text = null;
    }
    if (text !== null) {
      var lines = text.split(/\r?\n/);
      if (lines.length >= 3 && lines[0].trim() && !/[\x00-\x08\x0e-\x1f]/.test(text) &&
          /^\s*\d+(\s+\d+)*\s*$/.test(lines[1]) && /^\s*\d+\s*$/.test(lines[2])) {
        var icons = lines[1].trim().split(/\s+/).filter(function (n) { return n !== '0'; });
        return { kind: 'parameters', text: 'a parameter file: icons ' + icons.join(', ') + ' of ' +
                                           lines[0].trim() + ', exit at ' + lines[2].trim() };
      }
    }
    return { kind: 'other', text: 'not a library: ' + bytesText(bytes.length) + ', a library has ' +
                                  LIBRARY_BYTES.toLocaleString('en-US') };
  }

  // Asks in the page; resolves true for the first answer.
  function ask(text, yes, no) {
    var question = $('question');
    $('question-text').textContent = text;
    $('question-yes').textContent = yes;
    $('question-no').textContent = no;
    question.hidden = false;
    $('question-no').focus();  // Enter keeps what is there
    return new Promise(function (answer) {
      var done = function (value) {
        question.hidden = true;
        $('question-yes').onclick = $('question-no').onclick = null;
        answer(value);
      };
      $('question-yes').onclick = function () { done(true); };
      $('question-no').onclick = function () { done(false); };
    });
  }

  var uploading = Promise.resolve();
  function uploadFiles(files) {
    files = Array.prototype.slice.call(files || []);
    if (!files.length) return uploading;
    uploading = uploading.then(function () {
      return Promise.all(files.map(function (file) { return file.arrayBuffer(); }));
    }).then(function (contents) {
      var said = [];
      var last = null;
      return files.reduce(function (step, file, i) {
        return step.then(function () {
          var bytes = new Uint8Array(contents[i]);
          var what = describe(bytes);
          return home().then(function (module) {
            var path = module.glyph.home + '/' + file.name;
            var replace = module.FS.analyzePath(path).exists
              ? ask(file.name + ' is in the home folder already. Replace it with the uploaded ' +
                    file.name + ' (' + what.text + ')?', 'Replace', 'Keep the old one')
              : Promise.resolve(true);
            return replace.then(function (yes) {
              if (!yes) {
                said.push('Kept the old ' + file.name + '.');
                return;
              }
              module.FS.writeFile(path, bytes);
              last = file.name;
              said.push('Uploaded ' + file.name + ': ' + what.text + '.');
              return module.glyph.synced().then(function (storageError) {
                if (storageError) said.push('The browser did not keep it: ' + storageError);
              });
            });
          });
        });
      }, Promise.resolve()).then(function () {
        notice.textContent = said.join(' ');
        return listFiles(last);
      });
    });
    return uploading;
  }

  function downloadFile() {
    var name = fileList.value;
    if (!name) return;
    home().then(function (module) {
      var bytes = module.FS.readFile(module.glyph.home + '/' + name);
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = name;
      body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    });
  }

  // For the page's tests: the running program's view of the page (null when none runs).
  window.glyphPage = {
    program: function () { return running && running.module.glyph ? running.module.glyph : null; }
  };

  // ---- the controls

  programButtons.forEach(function (button) {
    button.addEventListener('click', function () { start(button.dataset.program); });
  });
  runAgain.addEventListener('click', function () { if (lastName) start(lastName); });
  // As a window's close button: the editor goes on as after SAVE, the demonstration ends.
  closeScreen.addEventListener('click', function () {
    if (running && running.module.glyph) running.module.glyph.closeScreen();
  });
  stopButton.addEventListener('click', function () {
    if (running && running.module.glyph) running.module.glyph.interrupt();
  });
  // Leaving the page hangs the program up, as closing its terminal does on the desktop: the
  // editor keeps unsaved icons in NAME.save, which the next visit names.
  function leave() {
    if (running && running.module.glyph) running.module.glyph.hangUp();
  }
  window.addEventListener('beforeunload', leave);
  window.addEventListener('pagehide', leave);
  // A hidden page may be thrown away with no pagehide: when the browser freezes it (the step
  // before that), and on a phone as soon as it is hidden (another app may take its memory).
  document.addEventListener('freeze', leave);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && window.matchMedia &&
        window.matchMedia('(pointer: coarse)').matches) {
      leave();
    }
  });

  lockPointer.checked = remembered('lockPointer', 'true') === 'true';
  lockPointer.addEventListener('change', function () { remember('lockPointer', String(lockPointer.checked)); });
  touchRight.addEventListener('click', function () {
    touchRight.setAttribute('aria-pressed', String(touchRight.getAttribute('aria-pressed') !== 'true'));
  });
  zoom.addEventListener('click', function () { setZoom(!zoomed); });
  // The touch right button is offered where there is touch: a coarse pointer, or a first touch.
  var showTouch = function () { touchRight.hidden = false; };
  if (window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches) showTouch();
  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'mouse') showTouch();
  });

  $('upload-button').addEventListener('click', function () { upload.click(); });
  upload.addEventListener('change', function () {
    uploadFiles(upload.files).then(function () { upload.value = ''; });
  });
  download.addEventListener('click', downloadFile);

  // Files dropped anywhere on the page go into the home folder as chosen ones do.
  var cover = $('drop-cover');
  var carriesFiles = function (event) {
    return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  };
  window.addEventListener('dragover', function (event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    cover.hidden = false;
  });
  cover.addEventListener('dragleave', function () { cover.hidden = true; });
  window.addEventListener('drop', function (event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    cover.hidden = true;
    uploadFiles(event.dataTransfer.files);
  });

  new ResizeObserver(function () { layOut(); }).observe(document.documentElement);
  window.addEventListener('resize', layOut);
  layOut();
  // The first list waits until the page and its terminal have loaded, so that its module's
  // download never slows a program started at once (which then lists the folder itself).
  var pageLoaded = new Promise(function (resolve) {
    if (document.readyState === 'complete') resolve();
    else window.addEventListener('load', resolve, { once: true });
  });
  Promise.all([pageLoaded, terminalReady]).then(function () { return listFiles(); }).catch(function (error) {
    notice.textContent = 'The home folder could not be opened: ' + (error && error.message || error);
  });
})();
