// home.mjs -- the home folder the programs see: its list, uploads, downloads, what a leaving kept
// SPDX-License-Identifier: MIT
import { createModule } from './loader.mjs';
import { bytesText } from './status.mjs';

var LIBRARY_BYTES = 1920;       // 32 icons of 60 bytes
var LIBRARY_MOST = 1979;        // the editor reads 32 records from a file up to this long

var $ = function (id) { return document.getElementById(id); };
var body = document.body;
var notice = $('notice');
var fileList = $('file-list');
var download = $('download');

var keptNoted = false;
var idle = null;  // the module that serves the home folder while no program runs
var program = null;  // { module, started } of the program under way, which serves it meanwhile

// The home folder as the running program sees it (once it has started), or else through a
// module made for the purpose, which runs no program. Each module mirrors the browser's storage
// as it found it, so one serves between runs, and a program starts once that one's writes are
// stored. The first module of a visit puts back what the last one kept as it went.
function noteKept(module) {
  if (!keptNoted) tellKept(module.glyph.keptOnLeaving());
  return module;
}

function home() {
  if (program) {
    var starting = program;
    return starting.started.then(function () {
      return program === starting ? noteKept(starting.module) : home();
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

// The program under way (null: none), whose module serves the home folder once it has started.
export function servedBy(run) {
  program = run;
}

// Until the idle module's writes are stored; then it is dropped, for a program's own.
export function releaseIdle() {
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

// Lists the folder, with `selected` (or the file chosen before) chosen.
export function listFiles(selected) {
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

// Why the browser could not read a file the user chose, in words.
function unreadable(error) {
  if (error && error.name === 'NotFoundError')
    return 'the browser could not read it (was it moved or deleted since it was chosen?)';
  return 'the browser could not read it (' + (error && error.message || error) + ')';
}

// Puts one file into the folder, asking first if it would replace one; what happened goes into
// `said`. Resolves with the name put there, or null; a failure is said, never thrown, so the next
// file and the next upload go on.
function uploadOne(file, said) {
  return file.arrayBuffer().then(function (contents) {
    var bytes = new Uint8Array(contents);
    var what = describe(bytes);
    return home().then(function (module) {
      var path = module.glyph.home + '/' + file.name;
      var replace = Promise.resolve(true);
      if (module.FS.analyzePath(path).exists) {
        // The question is the one thing said meanwhile: an earlier notice would seem its subject.
        notice.textContent = '';
        replace = ask(file.name + ' is in the home folder already. Replace it with the uploaded ' +
                      file.name + ' (' + what.text + ')?', 'Replace', 'Keep the old one');
      }
      return replace.then(function (yes) {
        if (!yes) {
          said.push('Kept the old ' + file.name + '.');
          return null;
        }
        try {
          module.FS.writeFile(path, bytes);
        } catch (error) {
          said.push('Could not upload ' + file.name + ': the home folder could not take it (' +
                    (error && error.message || error) + ').');
          return null;
        }
        said.push('Uploaded ' + file.name + ': ' + what.text + '.');
        return module.glyph.synced().then(function (storageError) {
          if (storageError) said.push('The browser did not keep it: ' + storageError);
          return file.name;
        });
      });
    });
  }, function (error) {
    said.push('Could not upload ' + file.name + ': ' + unreadable(error) + '.');
    return null;
  });
}

// Puts chosen or dropped files into the folder, one after the other, asking before one replaces
// another; resolves when they are there and listed, and what happened to each is said.
var uploading = Promise.resolve();
export function uploadFiles(files) {
  files = Array.prototype.slice.call(files || []);
  if (!files.length) return uploading;
  uploading = uploading.then(function () {
    var said = [];
    var last = null;
    return files.reduce(function (step, file) {
      return step.then(function () {
        return uploadOne(file, said).then(function (name) { if (name) last = name; });
      });
    }, Promise.resolve()).then(function () {
      notice.textContent = said.join(' ');
      return listFiles(last);
    }, function (error) {
      said.push('The upload stopped: ' + (error && error.message || error) + '.');
      notice.textContent = said.join(' ');
    });
  }).catch(function (error) {
    // The list could not be made: the next upload goes on all the same.
    notice.textContent = 'The home folder could not be listed: ' + (error && error.message || error);
  });
  return uploading;
}

// Hands the chosen file to the browser as a download.
export function downloadFile() {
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
