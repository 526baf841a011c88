// Drives the web build in Debian's Chromium, headless, through puppeteer-core:
//
//   node web-checks.mjs DRIVER SITE_URL OUT COMMAND...
//
// DRIVER holds node_modules with puppeteer-core (install-driver.sh); SITE_URL serves the web
// build under app/ and the cases under cases/. Each COMMAND writes under OUT:
//   replay RUN...            cases/NAME/NAME.replay run in the page, each in a browser
//                            context of its own; RUN is NAME[:follow] (--follow), or
//                            several joined by + that share one context and so the stored
//                            list, each on a page loaded anew: OUT/NAME/stdout.txt (the
//                            state dumps), OUT/NAME/exit.txt and each shot's PNG by its name
//   drop FILE                FILE (under cases/) dropped on the canvas as a desktop drops it:
//                            the screen reached, in OUT/drop.txt
//   list GOOD BAD ENTRY SHEET  a damaged list file BAD, and a list ENTRY with one damaged entry,
//                            offered to the page are refused with a message and the stored list
//                            kept; then the list GOOD is taken, and a save of SHEET's setup keeps it
//   export FILE SHOTS        FILE dropped, split 4 x 2 after a margin, cells 3, 1 and 8 played, and each
//                            export button pressed: OUT/export/ holds the downloads. On the way,
//                            what the browser shows of the canvas (its own screenshots) equals the
//                            Linux build's surface in SHOTS (confirm.png, playback.png) exactly at
//                            device pixel ratio 1, and at ratios 1 to 3 shows each surface pixel as
//                            an equal block; wheel turns on the order screen leave the playback
//                            screen's zoom at 1; a key held while a page button takes the focus
//                            is released
//   names                    the page's name check, answered by the program, for the intake's names;
//                            and the program's answers to the page's other questions: the words
//                            of replay lines (or the error that stops a replay there), and the
//                            language for a browser's
//   together RUN RUN         two replays that save, run at once in two pages of one origin: a
//                            third page finds both their entries (OUT/RUN as replay writes them)
//   tabs FILE                two pages of one origin saving FILE's setup alternately, ten times each:
//                            a third page finds all twenty, newest first, and a save in one page
//                            shows on the load screen of another page already open
//   offline SITE             SITE served by a server of this check's own; after one visit the server
//                            is stopped and the browser goes offline: the page still starts, and the
//                            save and load replays run (OUT/offline-save, OUT/offline-load, as
//                            replay writes them)
//   earlier GOOD BAD SHEET   a list an earlier version of the page kept in emscripten's IDBFS,
//                            found on the first visit of this one: GOOD (two entries) is taken,
//                            stored and on the load screen after SHEET is dropped; BAD is refused
//                            with a message and nothing stored; without one nothing is said and
//                            no database made; the earlier database is left as it was
//   storage FILE             a browser that refuses storage: the page says so, and FILE
//                            dropped still reaches the confirm screen
//   bench                    the time from the page's load to its first frame, on stdout, and again on
//                            a second visit, its files from the service worker's cache
//   playing FILE             the main thread's share of time while FILE's setup plays in a loop
// Every wait is bounded; the browser is stopped at the end however the run ends.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [driver, siteUrl, out, ...commands] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(driver), 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');

const kReplaySeconds = 240;
const kStepSeconds = 60;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kavrin-web-profile-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  pipe: true,
  protocolTimeout: kReplaySeconds * 1000,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`],
});
const failures = [];
const fail = (what) => {
  failures.push(what);
  console.error('FAIL: ' + what);
};

const seconds = (s) => new Promise((resolve) => setTimeout(resolve, s * 1000));
async function until(what, check, limit = kStepSeconds) {
  const end = Date.now() + limit * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await seconds(0.1);
  }
}

// A page of the program, in a browser context of its own (its own storage) unless one is
// given; its console lines are collected.
async function openPage(query, context = null, site = siteUrl) {
  const page = await (context || (await browser.createBrowserContext())).newPage();
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  page.on('pageerror', (error) => lines.push('pageerror ' + error.message));
  await page.goto(`${site}app/index.html${query}`, { waitUntil: 'load' });
  return { page, lines };
}

// Each run is NAME[:follow], or several joined by + that run one after the other in one
// browser context, each on a page loaded anew, sharing the stored list.
async function runReplays(runs) {
  for (const chain of runs) {
    const context = await browser.createBrowserContext();
    for (const run of chain.split('+')) await runReplay(run, context);
    await context.close();
  }
}

async function runReplay(run, context, site = siteUrl, folderName = null) {
  const [name, option] = run.split(':');
  const query = `?replay=${encodeURIComponent(`../cases/${name}/${name}.replay`)}${option === 'follow' ? '&follow' : ''}`;
  const { page, lines } = await openPage(query, context, site);
  try {
    await until(`replay-exit of ${name}`, () => lines.some((line) => line.startsWith('replay-exit ')), kReplaySeconds);
  } catch (error) {
    fail(`${name}: ${error.message}; the page said: ${lines.slice(-5).join(' | ')}`);
    return;
  } finally {
    await page.close();
  }
  const folder = path.join(out, folderName || name);
  fs.mkdirSync(folder, { recursive: true });
  const dumps = [];
  const said = [];
  for (const line of lines) {
    if (line.startsWith('{')) dumps.push(line);
    else if (!line.startsWith('shot ') && !line.startsWith('replay-exit ')) said.push(line);
    const shot = /^shot (.*) ([A-Za-z0-9+/=]+)$/.exec(line);
    if (shot) fs.writeFileSync(path.join(folder, shot[1]), Buffer.from(shot[2], 'base64'));
    if (line.startsWith('replay-exit ')) fs.writeFileSync(path.join(folder, 'exit.txt'), line.slice(12) + '\n');
  }
  fs.writeFileSync(path.join(folder, 'stdout.txt'), dumps.map((line) => line + '\n').join(''));
  fs.writeFileSync(path.join(folder, 'stderr.txt'), said.map((line) => line + '\n').join(''));
}

async function programState(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module.ccall('kavrinState', 'number', [], []))));
}

async function startProgram(query = '?lang=ja', context = null, site = siteUrl) {
  const opened = await openPage(query, context, site);
  await until('the program to start', () => opened.page.evaluate(() => window.kavrinReady === true));
  return opened;
}

// A drop of a real file's bytes onto the canvas, as the browser delivers one from the desktop.
async function dropFile(page, file) {
  await page.bringToFront();
  const bytes = fs.readFileSync(file).toString('base64');
  await page.evaluate((name, base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name, { type: 'image/png' }));
    const canvas = document.getElementById('canvas');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      canvas.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, path.basename(file), bytes);
}

async function checkDrop(file) {
  const { page } = await startProgram();
  await dropFile(page, file);
  const state = await until('the confirm screen', async () => {
    const s = await programState(page);
    return s.screen === 1 ? s : null;
  });
  fs.writeFileSync(path.join(out, 'drop.txt'), `screen ${state.screen} sheet ${state.sheet.name}\n`);
  // A file that is not an image: a message, and the program goes on where it was.
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['not a picture'], 'notes.txt', { type: 'text/plain' }));
    document.getElementById('canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  const said = await until('a message for a dropped text file', () => page.$eval('#message', (m) => m.textContent));
  if (!said.includes('notes.txt')) fail(`a dropped text file was answered with "${said}"`);
  if ((await programState(page)).screen !== 1) fail('a dropped text file moved the program off its screen');
}

// Waits until the page has drawn count more frames: the program runs its frames in the page's
// animation frames, so by then it has taken what came before. A press and its release inside
// one frame would be a click it never sees, which a fixed wait alone allows on a busy machine.
// A page behind others draws nothing: the callers bring theirs to the front.
async function framesPass(page, count = 2) {
  let timer = null;
  const limit = new Promise((resolve) => {
    timer = setTimeout(() => resolve(false), kStepSeconds * 1000);
  });
  const drawn = page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const next = (left) => (left === 0 ? resolve(true) : requestAnimationFrame(() => next(left - 1)));
        next(n);
      }),
    count,
  );
  const passed = await Promise.race([drawn, limit]);
  clearTimeout(timer);
  if (!passed) throw new Error(`the page drew no frame in ${kStepSeconds} s`);
}

// At least the time given and two of the page's frames.
async function settle(page, time) {
  await Promise.all([seconds(time), framesPass(page)]);
}

// Clicks at a point of the 640 x 480 surface, wherever the page has put the canvas. The page
// comes to the front first: a page behind others gets no frames.
async function clickSurface(page, x, y) {
  await page.bringToFront();
  const box = await (await page.$('#canvas')).boundingBox();
  const scale = box.width / 640;
  const px = box.x + (x + 0.5) * scale;
  const py = box.y + (y + 0.5) * scale;
  await page.mouse.move(px, py);
  await settle(page, 0.1);
  await page.mouse.down();
  await settle(page, 0.15);
  await page.mouse.up();
  await settle(page, 0.15);
}
async function typeKey(page, key) {
  await page.keyboard.down(key);
  await settle(page, 0.1);
  await page.keyboard.up(key);
  await settle(page, 0.1);
}

// What the browser shows of the canvas, compared in the browser with PNG reference (the Linux
// build's surface) with each of its pixels a scale x scale block: the number of pixels that differ
// and the first of them, or a reason the screenshot cannot be compared.
async function compareShown(page, reference, scale) {
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  const box = await (await page.$('#canvas')).boundingBox();
  const shot = await page.screenshot({ type: 'png', encoding: 'base64' });
  return page.evaluate(async (shotBase64, referenceBase64, box, ratio, scale) => {
    const pixels = async (base64) => {
      const blob = await (await fetch('data:image/png;base64,' + base64)).blob();
      const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
    };
    const shown = await pixels(shotBase64);
    const surface = await pixels(referenceBase64);
    const left = box.x * ratio;
    const top = box.y * ratio;
    const width = box.width * ratio;
    const height = box.height * ratio;
    const whole = (v) => Math.abs(v - Math.round(v)) < 0.01;
    if (![left, top].every(whole) || Math.abs(width - 640 * scale) > 0.01 || Math.abs(height - 480 * scale) > 0.01) {
      return { reason: `the canvas covers ${width} x ${height} device pixels at ${left}, ${top}, not ${640 * scale} x ${480 * scale} at whole pixels` };
    }
    let differ = 0;
    let first = null;
    for (let y = 0; y < 480 * scale; ++y) {
      for (let x = 0; x < 640 * scale; ++x) {
        const at = ((Math.round(top) + y) * shown.width + Math.round(left) + x) * 4;
        const from = (Math.floor(y / scale) * surface.width + Math.floor(x / scale)) * 4;
        if (shown.data[at] !== surface.data[from] || shown.data[at + 1] !== surface.data[from + 1] ||
            shown.data[at + 2] !== surface.data[from + 2]) {
          if (!first) first = `(${x}, ${y}) shows ${Array.from(shown.data.slice(at, at + 3))}, the surface ${Array.from(surface.data.slice(from, from + 3))}`;
          ++differ;
        }
      }
    }
    return { differ, first };
  }, shot, fs.readFileSync(reference).toString('base64'), box, ratio, scale);
}

async function checkShown(page, reference, what, scale = 1) {
  // The frame shown settles: a few of the browser's frames pass.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const result = await compareShown(page, reference, scale);
  if (result.reason) fail(`${what}: ${result.reason}`);
  else if (result.differ > 0) fail(`${what}: ${result.differ} device pixels differ from the Linux build's surface; first ${result.first}`);
}

// At each device pixel ratio the canvas takes the largest whole multiple of 640 x 480 device
// pixels that the window leaves room for, and shows every surface pixel as a block of that size.
async function checkRatios(page, reference) {
  const size = { width: 1400, height: 1100 };
  for (const ratio of [1, 1.25, 1.5, 2, 3]) {
    await page.setViewport({ ...size, deviceScaleFactor: ratio });
    const scale = Math.min(Math.floor((size.width - 16) * ratio / 640), Math.floor((size.height - 110) * ratio / 480));
    await until(`the canvas placed at ratio ${ratio}`, async () => {
      const box = await (await page.$('#canvas')).boundingBox();
      return Math.abs(box.width * ratio - 640 * scale) < 0.01;
    }, 10).catch((error) => fail(error.message));
    await checkShown(page, reference, `the confirm screen at device pixel ratio ${ratio}`, scale);
  }
  // Back to the size the clicks that follow are made at, once the page has placed the canvas
  // there (1 x): a click placed by the box of the size before lands off the canvas.
  await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
  await until('the canvas placed at 800 x 600', async () => {
    const box = await (await page.$('#canvas')).boundingBox();
    return Math.abs(box.width - 640) < 0.01;
  });
}

async function checkExport(file, shots) {
  const { page } = await startProgram();
  await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
  const downloads = path.join(out, 'export');
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  // Downloads of a browser context other than the first go where that context's id says.
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id,
  });
  await dropFile(page, file);
  await until('the confirm screen', async () => (await programState(page)).screen === 1);
  await checkShown(page, path.join(shots, 'confirm.png'), 'the confirm screen');
  await checkRatios(page, path.join(shots, 'confirm.png'));
  // はい; 4 across, 2 down, a margin of 2 pixels on the left, 次へ; cells 3, 1 and 8, スタート
  await clickSurface(page, 260, 385);
  await clickSurface(page, 60, 310);
  await typeKey(page, '4');
  await clickSurface(page, 130, 310);
  await typeKey(page, '2');
  await clickSurface(page, 600, 470);
  await clickSurface(page, 501, 321);
  await typeKey(page, '2');
  await typeKey(page, 'Enter');
  await clickSurface(page, 320, 385);
  // On the order screen the wheel turns over the cells: nothing there takes them, and they are
  // gone by the time the playback screen could zoom with them.
  await until('the order screen', async () => (await programState(page)).screen === 3);
  for (let turn = 0; turn < 3; ++turn) {
    await page.mouse.wheel({ deltaY: -100 });
    await settle(page, 0.1);
  }
  for (const [x, y] of [[192, 208], [64, 208], [256, 272], [60, 395]]) await clickSurface(page, x, y);
  const state = await until('the playback screen', async () => {
    const s = await programState(page);
    return s.screen === 4 ? s : null;
  });
  await settle(page, 0.3);
  const zoom = (await programState(page)).zoom;
  if (zoom !== 1) fail(`wheel turns on the order screen zoomed the playback screen to ${zoom}`);
  await checkShown(page, path.join(shots, 'playback.png'), 'the playback screen');
  // Looping (the loop switch, then 再生), paused, the first entry held twice as long (Home, then
  // Up), and the order played forward and back (P): the exports carry all of it.
  await clickSurface(page, 480, 277);
  await clickSurface(page, 403, 405);
  await until('the loop to play', async () => (await programState(page)).playState === 3);
  for (const key of ['Space', 'Home', 'ArrowUp', 'KeyP']) await typeKey(page, key);
  const timed = await until('the first entry held x2 and ping-pong', async () => {
    const s = await programState(page);
    return s.holds[0] === 2 && s.pingPong === 1 ? s : null;
  });
  const order = timed.sequence.slice(0, timed.sequenceCount).map((cell, i) => (timed.holds[i] > 1 ? `${cell}:${timed.holds[i]}` : cell));
  fs.writeFileSync(path.join(out, 'export-setup.txt'),
    `${timed.cols}x${timed.rows} ${order.join(',')} ` +
    `${timed.cellWidth}x${timed.cellHeight} ${timed.offsetX},${timed.offsetY} ${timed.gapX},${timed.gapY} ${timed.playState} ${timed.pingPong}\n`);
  for (const format of ['gif', 'webp', 'apng', 'png', 'json']) {
    const button = `#controls button.export[data-format="${format}"]`;
    await until(`the ${format} button to be live`, () => page.$eval(button, (b) => !b.disabled));
    const before = new Set(fs.readdirSync(downloads));
    await page.click(button);
    try {
      await until(`the ${format} download`, () => fs.readdirSync(downloads).some((name) => !before.has(name) && !name.endsWith('.crdownload')));
    } catch (error) {
      throw new Error(`${error.message}; the page said: ${await page.$eval('#message', (m) => m.textContent)}`);
    }
  }
  // A key held while a button of the page takes the focus is let go there: the program counts it
  // released.
  await page.focus('#canvas');
  await page.keyboard.down('KeyA');
  await until('the held key to count', async () => (await programState(page)).keyCounters['30'] > 0, 10);
  await page.focus('#download-list');
  await page.keyboard.up('KeyA');
  await settle(page, 0.3);
  const held = (await programState(page)).keyCounters['30'];
  if (held) fail(`a key let go while a page button had the focus still counts as held (${held} frames)`);
}

// The page asks the program which names it takes: the intake's own names, and the names a
// page meets.
async function checkNames() {
  const { page } = await startProgram();
  const cases = [
    ['a.bmp', 1], ['a.jpg', 1], ['a.png', 1], ['a.dds', 1], ['a.argb', 1], ['a.tga', 1], ['run.left.png', 1],
    ['.png', 1], ['run.PNG', 0], ['run.jpeg', 0], ['run', 0], ['a.gif', 0], ['a.png.', 0], ['a.png ', 0],
    ['a.Png', 0], ['a.jpg.txt', 0], ['a.argbx', 0], ['a.ar', 0], ['png', 0], ['', 0], ['a.tg', 0], ['a..png', 1],
    ['日.png', 1], ['Sheet.PNG', 0], ['歩き シート.png', 1], ['x'.repeat(95) + '.png', 1], ['x'.repeat(96) + '.png', 0],
    ['日'.repeat(47) + '.png', 1], ['日'.repeat(48) + '.png', 0], ['\u{1F600}.png', 0],
  ];
  for (const [name, taken] of cases) {
    const answer = await page.evaluate((n) => Module.ccall('kavrinTakesName', 'number', ['string'], [n]), name);
    if (answer !== taken) fail(`the page's name check answered ${answer} for "${name}", the intake ${taken}`);
  }
  const lines = [
    ['drop sheet.png', 1, { words: ['drop', 'sheet.png'] }],
    ['  drop "歩き シート.png"\tb.png  # the second', 2, { words: ['drop', '歩き シート.png', 'b.png'] }],
    ['# a comment', 3, { words: [] }],
    ['', 4, { words: [] }],
    ['copy "" x\r', 5, { words: ['copy', '', 'x'] }],
    ['text "typed # as it is', 6, { words: ['text'] }],
    ['drop a.png "b c.png', 7, { error: 'replay script line 7: unknown command or bad argument: drop a.png "b c.png' }],
  ];
  for (const [line, number, words] of lines) {
    const answer = await page.evaluate((l, n) => Module.UTF8ToString(Module.ccall('kavrinReplayLine', 'number',
      ['string', 'number'], [l, n])), line, number);
    if (answer !== JSON.stringify(words)) fail(`the program read the replay line "${line}" as ${answer}, not ${JSON.stringify(words)}`);
  }
  const languages = [['ja', 'ja'], ['ja-JP', 'ja'], ['en-US', 'en'], ['en', 'en'], ['fr-FR', 'en'], ['zh-CN', 'en'], ['', 'ja']];
  for (const [browser, screens] of languages) {
    const answer = await page.evaluate((b) => Module.UTF8ToString(Module.ccall('kavrinLanguageFor', 'number', ['string'], [b])), browser);
    if (answer !== screens) fail(`for the browser's language "${browser}" the program speaks ${answer}, not ${screens}`);
  }
}

// Two replays that save, in two pages of one origin at the same time: each save is added to the
// stored list under its lock, so a third page finds both, whichever stored first.
async function checkTogether(runs) {
  const context = await browser.createBrowserContext();
  await Promise.all(runs.map((run) => runReplay(run, context)));
  for (const run of runs) {
    const exit = path.join(out, run, 'exit.txt');
    if (fs.existsSync(exit) && fs.readFileSync(exit, 'utf8') !== '0\n') fail(`${run} ended with ${fs.readFileSync(exit, 'utf8')}`);
  }
  const { page } = await startProgram('?lang=ja', context);
  const found = await listComments(page);
  // Each script's comment, from its text line.
  const comments = await Promise.all(runs.map(async (run) => {
    const script = await page.evaluate(async (r) => (await fetch(`../cases/${r}/${r}.replay`)).text(), run);
    return /^text (.*)$/m.exec(script)[1];
  }));
  if (found.slice().sort().join(' ') !== comments.slice().sort().join(' ')) {
    fail(`after two replays saved ${comments.join(' and ')} at once the stored list holds ${found.join(' ') || 'nothing'}`);
  }
  await context.close();
}

// One save through the screens of a page on the playback screen: 保存, the comment, Enter.
async function saveWithComment(page, comment) {
  await clickSurface(page, 160, 405);
  // Typing reaches the comment once its input is made, a frame after the screen opens, and the
  // window takes text, at the start of the frame after that.
  await until('the comment input', async () => {
    const s = await programState(page);
    return s.screen === 6 && s.commentStep === 1;
  });
  await framesPass(page);
  await page.keyboard.type(comment);
  await typeKey(page, 'Enter');
  await until(`the save of ${comment}`, () => page.evaluate((c) => {
    try {
      return new TextDecoder().decode(FS.readFile('/kavrin/Kavrin~animation_mode~.txt')).split('\n').includes(c);
    } catch (error) {
      return false;
    }
  }, comment));
  // The page stores its save (it looks every quarter second).
  await seconds(0.4);
  await page.evaluate(() => window.kavrinPersist());
}

// The comments of a page's list, newest first.
const listComments = (page) => page.evaluate(() => {
  const lines = new TextDecoder().decode(FS.readFile('/kavrin/Kavrin~animation_mode~.txt')).split('\n');
  const comments = [];
  for (let at = 2; at + 8 < lines.length; at += 9) comments.push(lines[at + 8]);
  return comments;
});

async function playSetup(page, file) {
  await dropFile(page, file);
  await until('the confirm screen', async () => (await programState(page)).screen === 1);
  // はい, 4 across and 2 down, 次へ, cells 3, 1 and 8, スタート
  await clickSurface(page, 260, 385);
  await clickSurface(page, 60, 310);
  await typeKey(page, '4');
  await clickSurface(page, 130, 310);
  await typeKey(page, '2');
  await clickSurface(page, 600, 470);
  await clickSurface(page, 320, 385);
  for (const [x, y] of [[192, 208], [64, 208], [256, 272], [60, 395]]) await clickSurface(page, x, y);
  await until('the playback screen', async () => (await programState(page)).screen === 4);
}

async function checkTabs(file) {
  const context = await browser.createBrowserContext();
  const { page: first } = await startProgram('?lang=ja', context);
  const { page: second } = await startProgram('?lang=ja', context);
  await playSetup(first, file);
  await playSetup(second, file);
  const saved = [];
  for (let round = 1; round <= 10; ++round) {
    for (const [page, tab] of [[first, 'a'], [second, 'b']]) {
      await page.bringToFront();
      await saveWithComment(page, tab + round);
      saved.unshift(tab + round);
    }
  }
  const { page: third } = await startProgram('?lang=ja', context);
  const found = await listComments(third);
  if (found.join(' ') !== saved.join(' ')) fail(`after twenty saves in two pages a third found ${found.join(' ')}`);
  // A save in one page shows on the load screen another page opens afterwards.
  await dropFile(third, file);
  await until('the confirm screen', async () => (await programState(third)).screen === 1);
  await first.bringToFront();
  await saveWithComment(first, 'a11');
  await third.bringToFront();
  await settle(third, 0.3);
  await clickSurface(third, 320, 417);
  const shown = await until('the load screen', async () => {
    const s = await programState(third);
    return s.screen === 7 ? s : null;
  });
  const newest = shown.savedSets.length > 0 ? shown.savedSets[0].comment : '(none)';
  if (newest !== 'a11' || shown.savedSetCount !== 20) {
    fail(`the load screen of a page open during another's save shows ${shown.savedSetCount} entries, the newest ${newest}`);
  }
  await context.close();
}

// A server of this check's own, so that stopping it takes the network away from the page.
async function startServer(site) {
  const server = spawn('python3', [path.join(path.dirname(new URL(import.meta.url).pathname), '../../scripts/web_server.py'), '0', site],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve(String(data).trim()));
    server.once('exit', () => reject(new Error('the server of the offline check did not start')));
  });
  return { server, url: url.endsWith('/') ? url : url + '/' };
}
async function stopServer(server) {
  if (server.exitCode !== null) return;
  server.kill('SIGTERM');
  const ended = await Promise.race([new Promise((resolve) => server.once('exit', () => resolve(true))), seconds(5)]);
  if (!ended) server.kill('SIGKILL');
}

async function checkOffline(site) {
  const { server, url } = await startServer(site);
  const context = await browser.createBrowserContext();
  try {
    const { page } = await startProgram('?lang=ja', context, url);
    await until('the service worker to take the page', () => page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return navigator.serviceWorker.controller !== null;
    }));
    // The replays' files, fetched once while the network is there, as a visit with them would.
    await page.evaluate(async () => {
      for (const name of ['save/save.replay', 'save/sheet.png', 'load/load.replay', 'load/sheet.png']) await fetch('../cases/' + name);
    });
    await page.close();
  } finally {
    await stopServer(server);
  }
  const offlinePage = await context.newPage();
  await offlinePage.setOfflineMode(true);
  await offlinePage.goto(`${url}app/index.html?lang=ja`, { waitUntil: 'load' }).catch((error) => fail(`offline, the page did not load: ${error.message}`));
  await until('the program to start offline', () => offlinePage.evaluate(() => window.kavrinReady === true)).catch((error) => fail(error.message));
  await offlinePage.close();
  await runReplay('save', context, url, 'offline-save');
  await runReplay('load', context, url, 'offline-load');
  await context.close();
}

async function checkList(good, bad, damagedEntry, sheet) {
  let { page } = await startProgram();
  const stored = () => page.evaluate(() => {
    try {
      return new TextDecoder().decode(FS.readFile('/kavrin/Kavrin~animation_mode~.txt'));
    } catch (error) {
      return null;
    }
  });
  const before = await stored();
  for (const damaged of [bad, damagedEntry]) {
    await (await page.$('#list-file')).uploadFile(damaged);
    const refused = await until('the damaged list to be answered', () => page.$eval('#message', (m) => m.textContent));
    if (!refused.includes(path.basename(damaged))) fail(`a damaged list was answered with "${refused}"`);
    if ((await stored()) !== before) fail(`the damaged list ${path.basename(damaged)} changed the stored one`);
    await page.evaluate(() => { document.getElementById('message').textContent = ''; });
  }
  await (await page.$('#list-file')).uploadFile(good);
  await until('the good list to be taken', () => page.$eval('#message', (m) => m.textContent));
  if ((await stored()) !== fs.readFileSync(good, 'utf8')) fail('a good list was not taken as the stored one');
  // Stored, it is there after a reload.
  await page.evaluate(() => window.kavrinPersist());
  const context = page.browserContext();
  await page.close();
  ({ page } = await startProgram('?lang=ja', context));
  if ((await stored()) !== fs.readFileSync(good, 'utf8')) fail('the list taken was gone after a reload');
  // The next save keeps the list taken, under the new entry.
  await playSetup(page, sheet);
  await saveWithComment(page, 'after');
  const comments = await listComments(page);
  if (comments[0] !== 'after' || comments.length !== 2) fail(`a save after the lists offered left ${comments.join(' ')}`);
}

// The working folder as an earlier version of the page kept it, through emscripten's IDBFS: a
// database named after the folder, its files under their full paths in FILE_DATA.
async function keepAsEarlierPage(page, bytes) {
  await page.evaluate((base64) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/kavrin', 21);
    opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const writing = opening.result.transaction('FILE_DATA', 'readwrite');
      const files = writing.objectStore('FILE_DATA');
      const now = new Date();
      files.put({ timestamp: now, mode: 0o40777 }, '/kavrin');
      files.put({ timestamp: now, mode: 0o100666, contents: Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)) },
        '/kavrin/Kavrin~animation_mode~.txt');
      writing.oncomplete = () => {
        opening.result.close();
        resolve();
      };
      writing.onerror = () => reject(writing.error);
    };
  }), Buffer.from(bytes).toString('base64'));
}

// What the origin's storage holds: the page's stored list and the earlier version's list file
// (base64, or null), and the names of its databases.
const originStorage = (page) => page.evaluate(async () => {
  const answer = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const base64 = (bytes) => (bytes instanceof Uint8Array ? btoa(String.fromCharCode(...bytes)) : null);
  const names = (await indexedDB.databases()).map((d) => d.name).sort();
  const read = async (name, store, key) => {
    if (!names.includes(name)) return null;
    const database = await answer(indexedDB.open(name));
    try {
      return await answer(database.transaction(store, 'readonly').objectStore(store).get(key));
    } finally {
      database.close();
    }
  };
  const earlier = await read('/kavrin', 'FILE_DATA', '/kavrin/Kavrin~animation_mode~.txt');
  return { stored: base64(await read('kavrin', 'files', 'list')), earlier: base64(earlier && earlier.contents), names };
});

async function checkEarlierList(good, bad, sheet) {
  const goodBytes = fs.readFileSync(good);
  const cases = [['a sound earlier list', goodBytes], ['a damaged earlier list', fs.readFileSync(bad)], ['no earlier list', null]];
  for (const [what, bytes] of cases) {
    const context = await browser.createBrowserContext();
    // A page of the origin that is not the program, so that nothing but the check touches storage.
    const seeder = await context.newPage();
    await seeder.goto(`${siteUrl}app/LICENSE.txt`, { waitUntil: 'load' });
    if (bytes) await keepAsEarlierPage(seeder, bytes);
    const { page } = await startProgram('?lang=en', context);
    await page.evaluate(() => window.kavrinPersist());
    const said = await page.$eval('#message', (m) => m.textContent);
    const kept = await originStorage(seeder);
    const earlierKept = bytes ? Buffer.from(bytes).toString('base64') : null;
    if (kept.earlier !== earlierKept) fail(`${what}: the earlier version's list was changed`);
    if (bytes === goodBytes) {
      if (kept.stored !== earlierKept) fail(`${what}: the page stored ${kept.stored === null ? 'no list' : 'another list'}`);
      if (said !== '') fail(`${what}: the page said "${said}"`);
      await dropFile(page, sheet);
      await until('the confirm screen', async () => (await programState(page)).screen === 1);
      await clickSurface(page, 320, 417);
      const shown = await until('the load screen', async () => {
        const s = await programState(page);
        return s.screen === 7 ? s : null;
      });
      const comments = shown.savedSets.map((set) => set.comment).join(' ');
      if (shown.savedSetCount !== 2) fail(`${what}: the load screen shows ${shown.savedSetCount} entries (${comments})`);
    } else if (bytes) {
      if (kept.stored !== null) fail(`${what}: the page stored it`);
      if (!/earlier version/.test(said)) fail(`${what}: the page said "${said}"`);
      if (await page.evaluate(() => FS.analyzePath('/kavrin/Kavrin~animation_mode~.txt').exists)) fail(`${what}: the program took it`);
    } else {
      if (said !== '') fail(`${what}: the page said "${said}"`);
      if (kept.names.join(' ') !== 'kavrin') fail(`${what}: the origin's databases are ${kept.names.join(', ')}`);
    }
    await context.close();
  }
}

// A browser that refuses storage (a private window, a full disk): the page says so and the
// program runs all the same.
async function checkStorageRefused(file) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', {
      get() {
        return { open() { throw new DOMException('refused', 'SecurityError'); } };
      },
    });
  });
  await page.goto(`${siteUrl}app/index.html?lang=en`, { waitUntil: 'load' });
  await until('the program to start without storage', () => page.evaluate(() => window.kavrinReady === true));
  const said = await page.$eval('#message', (m) => m.textContent);
  if (!/storage/i.test(said)) fail(`without storage the page said "${said}"`);
  await dropFile(page, file);
  await until('the confirm screen without storage', async () => (await programState(page)).screen === 1);
  await context.close();
}

async function benchFirstFrame(context) {
  const { page } = await openPage('?lang=ja', context);
  await until('the first frame', () => page.evaluate(() => window.kavrinReady === true));
  const time = await page.evaluate(() => window.kavrinFirstFrameTime);
  return { page, time };
}

// The first visit, and a second one whose files come from the service worker's cache.
async function bench() {
  const context = await browser.createBrowserContext();
  const first = await benchFirstFrame(context);
  console.log(`web.first_frame ${Math.round(first.time)} ms`);
  await first.page.evaluate(() => navigator.serviceWorker.ready);
  await first.page.close();
  const again = await benchFirstFrame(context);
  if (await again.page.evaluate(() => navigator.serviceWorker.controller !== null)) {
    console.log(`web.first_frame_kept ${Math.round(again.time)} ms`);
  }
  await context.close();
}

// The main thread's time while the page plays a looping animation, as a share of ten seconds.
async function benchPlaying(file) {
  const { page } = await startProgram();
  await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
  await playSetup(page, file);
  // The loop switch and 再　生, then the pointer off the canvas.
  await clickSurface(page, 480, 275);
  await clickSurface(page, 400, 405);
  await page.mouse.move(0, 0);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const busy = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await busy();
  await seconds(10);
  const after = await busy();
  console.log(`web.playback_cpu ${((after - before) * 10).toFixed(1)} %`);
}

const kCommands = ['drop', 'export', 'list', 'earlier', 'storage', 'bench', 'replay', 'names', 'tabs', 'together', 'offline',
  'playing'];
try {
  for (let i = 0; i < commands.length; ++i) {
    const command = commands[i];
    if (command === 'replay') {
      const names = [];
      while (i + 1 < commands.length && !kCommands.includes(commands[i + 1])) names.push(commands[++i]);
      await runReplays(names);
    } else if (command === 'drop') {
      await checkDrop(commands[++i]);
    } else if (command === 'export') {
      await checkExport(commands[++i], commands[++i]);
    } else if (command === 'names') {
      await checkNames();
    } else if (command === 'tabs') {
      await checkTabs(commands[++i]);
    } else if (command === 'together') {
      await checkTogether([commands[++i], commands[++i]]);
    } else if (command === 'offline') {
      await checkOffline(commands[++i]);
    } else if (command === 'list') {
      await checkList(commands[++i], commands[++i], commands[++i], commands[++i]);
    } else if (command === 'earlier') {
      await checkEarlierList(commands[++i], commands[++i], commands[++i]);
    } else if (command === 'storage') {
      await checkStorageRefused(commands[++i]);
    } else if (command === 'bench') {
      await bench();
    } else if (command === 'playing') {
      await benchPlaying(commands[++i]);
    } else {
      throw new Error('unknown command ' + command);
    }
  }
} catch (error) {
  fail(error.message);
} finally {
  await Promise.race([browser.close(), seconds(10)]);
  browser.process()?.kill('SIGKILL');
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures.length === 0 ? 0 : 1);
