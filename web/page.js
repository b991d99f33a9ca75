// page.js -- the page's own script: starts a program in the canvas and the terminal, shows how it
// ended, and moves files in and out of the home folder the programs see
(function () {
  'use strict';

  // Each module's code is fetched the first time it is wanted, its script and its WebAssembly at
  // once; the WebAssembly is compiled as it arrives, once for every run.
  var moduleFiles = JSON.parse(document.getElementById('modules').textContent);
  var moduleCode = {};

  function loadScript(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = function () {
        script.remove();
        reject(new Error('the browser could not load ' + src + '.'));
      };
      document.head.appendChild(script);
    });
  }

  function loadCode(name) {
    if (!moduleCode[name]) {
      var files = moduleFiles[name];
      var compiled = fetch(files.wasm, { credentials: 'same-origin' }).then(function (response) {
        if (!response.ok) throw new Error('the browser could not load ' + files.wasm + '.');
        return WebAssembly.compileStreaming(response);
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

  var canvas = document.getElementById('screen');
  var statusText = document.getElementById('status-text');
  var runAgain = document.getElementById('run-again');
  var closeScreen = document.getElementById('close-screen');
  var fileList = document.getElementById('file-list');
  var download = document.getElementById('download');
  var upload = document.getElementById('upload');
  var lockPointer = document.getElementById('lock-pointer');
  var programButtons = Array.prototype.slice.call(document.querySelectorAll('[data-program]'));

  // The terminal's code arrives beside this script (index.html asks for it at once), so a
  // program's code, fetched at the click that starts it, need not wait behind it.
  var term = null;
  var onTyped = null;
  var terminalReady = import(new URL(moduleFiles.terminal, document.baseURI).href).then(function (xterm) {
    term = new xterm.Terminal({ cols: 80, rows: 25, fontSize: 13, scrollback: 1000,
                                fontFamily: 'DejaVu Sans Mono, Liberation Mono, monospace' });
    term.open(document.getElementById('terminal'));
    term.onData(function (text) { if (onTyped) onTyped(text); });
  });
  var terminalPort = {
    write: function (text) { term.write(text); },
    listen: function (handler) { onTyped = handler; },
    focus: function () { term.focus(); }
  };

  var running = null;    // { name, module } of the program under way
  var lastName = null;

  function setState(state, text) {
    document.body.dataset.state = state;
    statusText.textContent = text;
    // For the page's tests: the running program's view of the page (null when none runs).
  window.glyphPage = {
    program: function () { return running && running.module.glyph ? running.module.glyph : null; }
  };

  programButtons.forEach(function (button) { button.disabled = state === 'running'; });
    runAgain.hidden = state !== 'ended';
  }

  function start(name) {
    if (running) return;
    lastName = name;
    var module = {
      glyphCanvas: canvas,
      glyphTerminal: terminalPort,
      glyphLockPointer: function () { return lockPointer.checked; },
      print: function (text) { term.write(text + '\r\n'); },
      printErr: function (text) { term.write(text + '\r\n'); },
      glyphEnded: function (code) { finished(module, name, code); },
      glyphScreenShown: function (shown) { closeScreen.hidden = !shown; },
      onAbort: function (what) { failed(name, what); }
    };
    loadCode(name);  // its download begins now, whatever else is still under way
    var started = terminalReady.then(function () {
      term.reset();
      return createModule(name, module);
    });
    running = { name: name, module: module, started: started };
    delete document.body.dataset.exitCode;
    setState('running', name + ' is running.');
    started.catch(function (error) { failed(name, error); });
  }

  function finished(module, name, code) {
    onTyped = null;
    closeScreen.hidden = true;
    module.glyph.synced().then(function (storageError) {
      running = null;
      var report = module.glyph.report();
      var text = name + ' ended with exit code ' + code + (report ? ': ' + report : '.');
      if (storageError) text += ' The browser did not keep the home folder: ' + storageError;
      document.body.dataset.exitCode = String(code);
      setState('ended', text);
      listFiles();
    });
  }

  function failed(name, what) {
    onTyped = null;
    closeScreen.hidden = true;
    running = null;
    setState('ended', name + ' stopped: ' + what);
  }

  // The home folder as the running program sees it (once it has started), or else through a
  // module made for the purpose, which runs no program.
  function homeFolderModule() {
    return createModule('homefolder', { noInitialRun: true, print: function () {}, printErr: function () {} });
  }

  function home() {
    if (running) {
      var starting = running;
      return starting.started.then(function () { return starting.module; }, homeFolderModule);
    }
    return homeFolderModule();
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

  function uploadFiles() {
    var files = Array.prototype.slice.call(upload.files);
    if (!files.length) return;
    Promise.all(files.map(function (file) { return file.arrayBuffer(); })).then(function (contents) {
      return home().then(function (module) {
        files.forEach(function (file, i) {
          module.FS.writeFile(module.glyph.home + '/' + file.name, new Uint8Array(contents[i]));
        });
        return module.glyph.synced();
      });
    }).then(function (storageError) {
      upload.value = '';
      var names = files.map(function (file) { return file.name; }).join(', ');
      if (!running) {
        setState('idle', storageError ? 'The browser did not keep ' + names + ': ' + storageError
                                      : 'Uploaded ' + names + ' into the home folder.');
      }
      return listFiles(files[files.length - 1].name);
    });
  }

  function downloadFile() {
    var name = fileList.value;
    if (!name) return;
    home().then(function (module) {
      var bytes = module.FS.readFile(module.glyph.home + '/' + name);
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    });
  }

  // For the page's tests: the running program's view of the page (null when none runs).
  window.glyphPage = {
    program: function () { return running && running.module.glyph ? running.module.glyph : null; }
  };

  programButtons.forEach(function (button) {
    button.addEventListener('click', function () { start(button.dataset.program); });
  });
  runAgain.addEventListener('click', function () { if (lastName) start(lastName); });
  // As a window's close button: the editor goes on as after SAVE, the demonstration ends.
  closeScreen.addEventListener('click', function () {
    if (running && running.module.glyph) running.module.glyph.closeScreen();
  });
  // A program under way holds work that leaving the page would lose.
  window.addEventListener('beforeunload', function (event) {
    if (running) {
      event.preventDefault();
      event.returnValue = '';
    }
  });
  upload.addEventListener('change', uploadFiles);
  download.addEventListener('click', downloadFile);
  // The first list waits until the page and its terminal have loaded, so that its module's
  // download never slows a program started at once (which then lists the folder itself).
  var pageLoaded = new Promise(function (resolve) {
    if (document.readyState === 'complete') resolve();
    else window.addEventListener('load', resolve, { once: true });
  });
  Promise.all([pageLoaded, terminalReady]).then(function () { listFiles(); });
})();
