// main.mjs -- the page's script: its buttons, settings, drops and leaving, wired to the modules
// SPDX-License-Identifier: MIT
import { terminalReady } from './terminal.mjs';
import { followWindow, setZoom, zoomed } from './layout.mjs';
import { runningProgram, start, startAgain } from './run.mjs';
import { downloadFile, listFiles, uploadFiles } from './home.mjs';

var $ = function (id) { return document.getElementById(id); };
var canvas = $('screen');
var notice = $('notice');
var upload = $('upload');
var lockPointer = $('lock-pointer');
var touchRight = $('touch-right');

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

// For the page's tests: the running program's view of the page (null when none runs).
window.glyphPage = { program: runningProgram };

document.querySelectorAll('[data-program]').forEach(function (button) {
  button.addEventListener('click', function () { start(button.dataset.program); });
});
$('run-again').addEventListener('click', startAgain);
// As a window's close button: the editor goes on as after SAVE, the demonstration ends.
$('close-screen').addEventListener('click', function () {
  if (runningProgram()) runningProgram().closeScreen();
});
$('stop').addEventListener('click', function () {
  if (runningProgram()) runningProgram().interrupt();
});
// Leaving the page hangs the program up, as closing its terminal does on the desktop: the
// editor keeps unsaved icons in NAME.save, which the next visit names.
function leave() {
  if (runningProgram()) runningProgram().hangUp();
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
$('zoom').addEventListener('click', function () { setZoom(!zoomed); });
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
$('download').addEventListener('click', downloadFile);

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

followWindow();
// The first list waits until the page and its terminal have loaded, so that its module's
// download never slows a program started at once (which then lists the folder itself).
var pageLoaded = new Promise(function (resolve) {
  if (document.readyState === 'complete') resolve();
  else window.addEventListener('load', resolve, { once: true });
});
Promise.all([pageLoaded, terminalReady]).then(function () { return listFiles(); }).catch(function (error) {
  notice.textContent = 'The home folder could not be opened: ' + (error && error.message || error);
});
