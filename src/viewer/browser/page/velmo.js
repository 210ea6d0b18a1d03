// The page's driver: runs the playback module on the canvas. The module's
// loop blocks as on the desktop (load a frame, show it, wait for input or the
// end of the pause); asyncify lets it give the browser back its thread at
// each of those waits and resume where it stopped once the wait is over.

const canvas = document.getElementById('picture');
const status = document.getElementById('status');
const ended = document.getElementById('ended');
const ending = document.getElementById('ending');
const again = document.getElementById('again');
const keys = document.getElementById('keys');
const fit = document.getElementById('fit');
const viewerWindow = document.querySelector('.window');
const context = canvas.getContext('2d', { alpha: false });

// The geometry the build wrote into the page, from the module's own.
const FRAME_COUNT = Number(canvas.dataset.frameCount);
const BORDER = Number(canvas.dataset.border);
const EDGE_LINES = JSON.parse(canvas.dataset.edgeLines);  // [grey, x1, y1, x2, y2], in order

// The module and frame 0 (an <img>), asked for by the page before this
// script came; `shown` once the page has drawn frame 0.
const early = window.velmoEarly ?? {};

// --- The module --------------------------------------------------------------

let moduleReady = null;

// The compiled module; asked for again after a failure.
function compiledModule() {
  if (!moduleReady) {
    const streaming = early.module ?? WebAssembly.compileStreaming(fetch('velmo.wasm'));
    early.module = null;
    moduleReady = streaming.catch(async () => {
      // Servers that do not know the .wasm type: compile from the bytes.
      const response = await fetch('velmo.wasm');
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      return WebAssembly.compile(await response.arrayBuffer());
    }).catch((error) => {
      moduleReady = null;
      throw new Error(`the program could not be loaded (${error.message})`);
    });
  }
  return moduleReady;
}

// --- The pictures ------------------------------------------------------------

// Each picture, decoded by the browser off the main thread. Frame 0 comes
// alone; the others are asked for once it is on the screen, so they do not
// hold it up. A picture that failed is asked for again when a run needs it.
const loading = [];   // frame → its picture, on the way
const decoded = [];   // frame → its picture, ready to draw

function fetchPicture(frame) {
  return fetch(`frames/frame_${String(frame).padStart(2, '0')}.jpg`)
    .then((response) => (response.ok ? response.blob() : Promise.reject(new Error(`${response.status} ${response.statusText}`))))
    .then((blob) => createImageBitmap(blob));
}

function picture(frame) {
  if (!loading[frame]) {
    const started = frame === 0 && early.picture
      ? early.picture.then((image) => createImageBitmap(image))
      : fetchPicture(frame);
    if (frame === 0) early.picture = null;
    loading[frame] = started.then((bitmap) => {
      decoded[frame] = bitmap;
      if (decoded.filter(Boolean).length === FRAME_COUNT) keepOffline();
      return bitmap;
    }, (error) => {
      loading[frame] = null;
      throw new Error(`frame ${frame} could not be loaded (${error.message})`);
    });
  }
  return loading[frame];
}

// The run that needs a picture that failed hears of it.
function loadTheOthers() {
  for (let frame = 1; frame < FRAME_COUNT; ++frame) picture(frame).catch(() => {});
}

// --- Timers -----------------------------------------------------------------

// A timer that is not stretched: browsers hold back chained setTimeout calls
// to 4 ms, so the pause after each frame would never be shorter. A task
// posted with a delay is not held back; where there is none, the timeout is
// armed from a message, which starts a fresh chain.
const hop = new MessageChannel();
const hopQueue = [];
hop.port1.onmessage = () => hopQueue.shift()();
function later(ms, callback) {
  if (globalThis.scheduler?.postTask) {
    scheduler.postTask(callback, { delay: ms });
  } else {
    hopQueue.push(() => setTimeout(callback, ms));
    hop.port2.postMessage(null);
  }
}

// --- The run of one module instance ------------------------------------------

let run = null;

class Run {
  constructor() {
    this.events = [];          // what the page reported, oldest first
    this.waiter = null;        // resolves a wait the module is suspended in
    this.presented = true;     // the last picture drawn has reached the screen
    this.pendingSlot = null;   // the picture to draw once it has
    this.screenWanted = false; // the module waits for the screen too
    this.stopped = false;
    this.failure = null;       // why the run could not go on
    this.suspension = null;    // what the module waits for
    this.rewinding = false;
    const suspending = (wait) => (...args) => this.suspend(() => wait(...args));
    this.imports = {
      env: {
        velmo_load_frame: suspending((slot) => this.load(slot)),
        velmo_show_frame: (slot) => this.show(slot),
        velmo_wait_event: suspending((deadline) => this.wait(deadline)),
        velmo_wait_screen: suspending((deadline) => this.waitForScreen(deadline)),
        velmo_take_event: (address) => this.take(address),
        velmo_now_ms: () => performance.now(),
      },
    };
  }

  static async create(module) {
    const run = new Run();
    run.exports = (await WebAssembly.instantiate(module, run.imports)).exports;
    return run;
  }

  // Called for each waiting import: when the module resumes from it, just
  // returns; otherwise starts the wait, and unless it is over at once,
  // suspends the module until it is.
  suspend(start) {
    if (this.rewinding) {
      this.exports.asyncify_stop_rewind();
      this.rewinding = false;
      return;
    }
    const promise = start();
    if (!promise) return;
    this.suspension = promise;
    this.unwindArea = this.exports.velmo_unwind_area();  // emptied for this unwinding
    this.exports.asyncify_start_unwind(this.unwindArea);
  }

  // Runs the module until its loop ends, or until what it waits for fails:
  // then the run ends there, saying why.
  async play() {
    try {
      for (;;) {
        this.exports.velmo_run();
        if (!this.suspension) break;  // the loop has ended
        this.exports.asyncify_stop_unwind();
        const suspension = this.suspension;
        this.suspension = null;
        await suspension;
        // The area as the unwinding left it: the rewinding reads it back.
        this.exports.asyncify_start_rewind(this.unwindArea);
        this.rewinding = true;
      }
    } catch (error) {
      this.failure = error;
    }
    this.stop();
  }

  // Returns nothing when the picture is ready: the module goes on at once.
  load(slot) {
    // Asking for 23 pictures takes the page a while: not before frame 0
    // has reached the screen.
    if (slot === 1) requestAnimationFrame(() => later(0, loadTheOthers));
    if (decoded[slot]) return null;
    return picture(slot);
  }

  // --- Drawing ---

  // Puts store slot `slot` on the canvas. The canvas reaches the screen once
  // per display frame, so a picture drawn over one that has not yet been
  // seen would only cost time: while one waits to be seen, the newest
  // picture shown after it waits for the next display frame instead. The
  // loop keeps its own pace either way.
  show(slot) {
    this.pendingSlot = slot;
    if (this.presented) this.drawPending();
  }

  drawPending() {
    if (this.stopped || this.pendingSlot === null) return;
    paintPicture(decoded[this.pendingSlot]);
    this.pendingSlot = null;
    status.textContent = '';
    this.presented = false;
    requestAnimationFrame(() => {
      // The display frame that shows this picture is being made now; a
      // message posted from here arrives once it is out.
      hopQueue.push(() => {
        this.presented = true;
        this.drawPending();
        if (this.presented && this.screenWanted) this.wake();
      });
      hop.port2.postMessage(null);
    });
  }

  // --- Input ---

  report(event) {
    if (this.stopped) return;
    this.events.push(event);
    this.wake();
  }

  wake() {
    const waiter = this.waiter;
    this.waiter = null;
    this.screenWanted = false;
    if (waiter) waiter();
  }

  wait(deadline) {
    if (this.events.length > 0 || performance.now() >= deadline) return null;
    return new Promise((resolve) => {
      this.waiter = resolve;
      // Timers may fire a little early: arm again until the deadline has passed.
      const arm = () => {
        if (this.waiter !== resolve) return;
        const left = deadline - performance.now();
        if (left <= 0) this.wake();
        else later(Math.ceil(left), arm);
      };
      arm();
    });
  }

  // A wait that also ends once the screen can take the next picture.
  waitForScreen(deadline) {
    if (this.presented) return null;
    this.screenWanted = true;
    return this.wait(deadline);
  }

  // Writes the oldest event into the module's memory (the layout of
  // viewer/browser/page_event.h); 0 when there is none.
  take(address) {
    const event = this.events.shift();
    if (!event) return 0;
    const view = new DataView(this.exports.memory.buffer, address, 40);
    view.setInt32(0, event.kind, true);
    view.setInt32(4, event.x ?? 0, true);
    view.setInt32(8, event.y ?? 0, true);
    let length = 0;
    if (event.text) {
      length = new TextEncoder().encodeInto(event.text, new Uint8Array(this.exports.memory.buffer, address + 24, 16)).written;
    }
    view.setInt32(12, length, true);
    view.setFloat64(16, event.time ?? 0, true);
    return 1;
  }

  steers(character) {
    return character.length === 1 && this.exports.velmo_steers(character.charCodeAt(0)) !== 0;
  }

  stop() {
    this.stopped = true;
    this.waiter = null;
    this.pendingSlot = null;
    this.events = [];
    if (run === this) showEnded(this.failure);
  }
}

// --- The canvas ----------------------------------------------------------------

function paintEdge() {
  for (const [grey, x1, y1, x2, y2] of EDGE_LINES) {
    context.fillStyle = `rgb(${grey},${grey},${grey})`;
    context.fillRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  }
}

let shownBitmap = null;
let cssWidth = canvas.width;
let cssHeight = canvas.height;

// Picture pixels on device pixels: the backing store has the screen's
// resolution and pictures are enlarged without smoothing, so nothing blurs.
function fitBackingStore() {
  const scale = window.devicePixelRatio || 1;
  const width = Math.round(cssWidth * scale);
  const height = Math.round(cssHeight * scale);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  context.setTransform(width / cssWidth, 0, 0, height / cssHeight, 0, 0);
  context.imageSmoothingEnabled = false;
  context.fillStyle = '#000';
  context.fillRect(0, 0, cssWidth, cssHeight);
  paintEdge();
  if (shownBitmap) paintPicture(shownBitmap);
}

function paintPicture(bitmap) {
  const border = BORDER;
  shownBitmap = bitmap;
  const width = Math.min(bitmap.width, cssWidth - 2 * border);
  const height = Math.min(bitmap.height, cssHeight - border);
  context.drawImage(bitmap, 0, 0, width, height, border, border, width, height);
}

function watchPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    fitBackingStore();
    watchPixelRatio();
  }, { once: true });
}

// --- Input from the page ---------------------------------------------------------

const Kind = { Text: 1, Escape: 2, Move: 3, Press: 4, Release: 5, DragRelease: 6 };
const TAP_SLOP = 10;  // CSS pixels a finger may wander and still tap

function canvasPixel(event) {
  const box = canvas.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - box.left) * cssWidth / box.width),
    y: Math.floor((event.clientY - box.top) * cssHeight / box.height),
  };
}

document.addEventListener('keydown', (event) => {
  if (!run || run.stopped || event.isComposing) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    run.report({ kind: Kind.Escape });
    return;
  }
  // Only typed characters steer: the browser's own shortcuts (Ctrl+R,
  // Ctrl+W, Tab, ...) keep working.
  const typed = [...event.key].length === 1;
  const altGraph = event.getModifierState('AltGraph');
  if (!typed || ((event.ctrlKey || event.metaKey || event.altKey) && !altGraph)) return;
  if (run.steers(event.key)) event.preventDefault();
  run.report({ kind: Kind.Text, text: event.key });
});

const touches = new Map();  // pointer id of a finger down → where it went down

canvas.addEventListener('pointerdown', (event) => {
  if (!run || event.button !== 0) return;
  // Moves keep coming while the button is held, off the canvas too.
  canvas.setPointerCapture(event.pointerId);
  const at = canvasPixel(event);
  if (event.pointerType === 'touch') {
    touches.set(event.pointerId, { ...at, dragged: false });
    // A finger has no hover: where it lands, the pointer arrives, and sets
    // the pace there as a mouse moved there would. In scrub mode a move
    // steps, and landing is no move the person made; with a lift not yet
    // taken by the loop, scrub mode may be about to turn either way.
    const scrubbing = run.exports.velmo_scrubbing() || run.events.some((queued) => queued.kind === Kind.Release);
    if (!run.stopped && !scrubbing) run.report({ kind: Kind.Move, ...at });
  }
  run.report({ kind: Kind.Press, ...at, time: event.timeStamp });
});

canvas.addEventListener('pointermove', (event) => {
  if (!run) return;
  const moves = event.getCoalescedEvents?.() ?? [];
  for (const move of moves.length > 0 ? moves : [event]) {
    const at = canvasPixel(move);
    const touch = touches.get(event.pointerId);
    if (touch && Math.max(Math.abs(at.x - touch.x), Math.abs(at.y - touch.y)) > TAP_SLOP) touch.dragged = true;
    run.report({ kind: Kind.Move, ...at });
  }
});

function onRelease(event) {
  if (!run || event.button !== 0) return;
  const touch = touches.get(event.pointerId);
  touches.delete(event.pointerId);
  const dragged = event.type === 'pointercancel' || (touch && touch.dragged);
  run.report({ kind: dragged ? Kind.DragRelease : Kind.Release, ...canvasPixel(event), time: event.timeStamp });
}
canvas.addEventListener('pointerup', onRelease);
// The canvas takes the keyboard on a press, but a press that ends the
// viewer hands it to the button that starts it again: the browser must not
// take it back once the press is over.
canvas.addEventListener('mousedown', (event) => {
  event.preventDefault();
  if (run && !run.stopped) canvas.focus({ preventScroll: true });
});
canvas.addEventListener('pointercancel', onRelease);

// --- The keys as buttons -----------------------------------------------------------

// Each button types its key. A press keeps the keyboard where it was: the
// button taking it would have Space press the button a second time.
for (const button of keys.querySelectorAll('button')) {
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (!run || run.stopped) return;
    const key = button.dataset.key;
    run.report(key === 'Escape' ? { kind: Kind.Escape } : { kind: Kind.Text, text: key });
  });
}

// Shown where there is no keyboard to type them: a coarse pointer, no
// hover, or once a finger has touched the screen; hidden again where a
// mouse takes over before any finger did.
const noKeyboard = matchMedia('(pointer: coarse), (hover: none)');
let touched = false;
function showKeysWhereNeeded() {
  const wanted = touched || noKeyboard.matches;
  if (keys.hidden === wanted) {
    keys.hidden = !wanted;
    fitWindow();
  }
}
noKeyboard.addEventListener('change', showKeysWhereNeeded);
document.addEventListener('pointerdown', (event) => {
  if (event.pointerType !== 'touch' || touched) return;
  touched = true;
  showKeysWhereNeeded();
}, { capture: true });

// --- The window on the screen ------------------------------------------------------

// Where the window fits, it stays at its own size, a picture pixel per CSS
// pixel. Where it does not, all of it (caption, edge, picture) and the
// buttons under it are scaled down together to the largest size that fits
// the layout viewport, so nothing scrolls. Pointer positions are mapped
// back through the scale (canvasPixel).
function fitWindow() {
  const page = getComputedStyle(document.body);
  const padX = parseFloat(page.paddingLeft) + parseFloat(page.paddingRight);
  const padY = parseFloat(page.paddingTop) + parseFloat(page.paddingBottom);
  const width = document.documentElement.clientWidth - padX;
  const height = window.innerHeight - padY;
  const windowWidth = viewerWindow.offsetWidth;
  const windowHeight = viewerWindow.offsetHeight;
  // Twice: the buttons may wrap to another row at the first width.
  for (let pass = 0; pass < 2; ++pass) {
    const keysHeight = keys.hidden ? 0 : keys.offsetHeight + parseFloat(getComputedStyle(keys).marginTop);
    const scale = Math.max(0.05, Math.min(1, width / windowWidth, (height - keysHeight) / windowHeight));
    const scaled = scale < 1;
    document.body.classList.toggle('scaled', scaled);
    document.body.style.setProperty('--fit', String(scale));
    fit.style.setProperty('--fit-width', scaled ? `${windowWidth * scale}px` : 'auto');
    fit.style.setProperty('--fit-height', scaled ? `${windowHeight * scale}px` : 'auto');
    keys.style.setProperty('--keys-width', `${Math.min(width, windowWidth)}px`);
  }
}

// --- Start, end, start again -----------------------------------------------------

// The end of a run: the viewer ended, or could not go on (`failure`).
function showEnded(failure = null) {
  if (failure) {
    ending.textContent = `Velmo stopped: ${failure.message}.`;
    again.textContent = 'Try again';
  } else {
    ending.textContent = 'Velmo has ended.';
    again.textContent = 'Start again';
  }
  status.hidden = true;
  ended.hidden = false;
  again.focus();
}

let starting = false;

// Starts a run, unless one is starting or running: one run at a time
// draws, however often the button is pressed.
async function start() {
  if (starting || (run && !run.stopped)) return;
  starting = true;
  try {
    run = await Run.create(await compiledModule());
  } catch (error) {
    run = null;
    showEnded(error);
    return;
  } finally {
    starting = false;
  }
  ended.hidden = true;
  status.hidden = false;
  canvas.focus({ preventScroll: true });
  await run.play();
}

again.addEventListener('click', () => start());

// Once everything has loaded, keep a copy for when the network is gone.
// (Browsers offer this only to pages from https:// or this machine.)
function keepOffline() {
  navigator.serviceWorker?.register('sw.js').catch(() => {});
}

// The page may have drawn frame 0 already.
early.taken = true;
shownBitmap = early.shown ?? null;
if (shownBitmap) status.textContent = '';
fitBackingStore();
watchPixelRatio();
fitWindow();
showKeysWhereNeeded();
// The picture took the keyboard (autofocus) while it was still at its own
// size, and the browser scrolled it into view: scaled to fit, the window
// starts at the top, caption and all. Only now: a later resize (a phone's
// address bar going away as the page scrolls) keeps where the person is.
if (document.body.classList.contains('scaled')) window.scrollTo(0, 0);
// A turned screen, a browser window made smaller: the layout viewport's size.
window.addEventListener('resize', fitWindow);
// Frame 0 goes on the canvas as soon as it is there: the loop starts by
// showing it, and need not be running for that.
(early.picture ?? picture(0)).then((image) => {
  if (!shownBitmap) {
    paintPicture(image);
    status.textContent = '';
  }
}, () => {});
picture(0).catch(() => {});
start();
