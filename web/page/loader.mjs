// loader.mjs -- fetches a module's code (script and WebAssembly) when first wanted, and creates it
// SPDX-License-Identifier: MIT

// The files of each module, as index.html names them (the build puts hashed names there).
export var moduleFiles = JSON.parse(document.getElementById('modules').textContent);

// Each module's code is fetched the first time it is wanted, its script and its WebAssembly at
// once; the WebAssembly is compiled as it arrives, once for every run.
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

// Module `name`'s code: its factory and its compiled WebAssembly.
export function loadCode(name) {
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
export function createModule(name, module) {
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
