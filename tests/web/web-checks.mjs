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
//   list GOOD BAD            a damaged list file BAD offered to the page is refused with a
//                            message and the stored list kept; then the list GOOD is taken
//   export FILE              FILE dropped, split 4 x 2 after a margin, cells 3, 1 and 8 played, and each
//                            export button pressed: OUT/export/ holds the downloads
//   storage FILE             a browser that refuses storage: the page says so, and FILE
//                            dropped still reaches the confirm screen
//   bench                    the time from the page's load to its first frame, on stdout
// Every wait is bounded; the browser is stopped at the end however the run ends.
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
async function openPage(query, context = null) {
  const page = await (context || (await browser.createBrowserContext())).newPage();
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  page.on('pageerror', (error) => lines.push('pageerror ' + error.message));
  await page.goto(`${siteUrl}app/index.html${query}`, { waitUntil: 'load' });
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

async function runReplay(run, context) {
  const [name, option] = run.split(':');
  const query = `?replay=${encodeURIComponent(`../cases/${name}/${name}.replay`)}${option === 'follow' ? '&follow' : ''}`;
  const { page, lines } = await openPage(query, context);
  try {
    await until(`replay-exit of ${name}`, () => lines.some((line) => line.startsWith('replay-exit ')), kReplaySeconds);
  } catch (error) {
    fail(`${name}: ${error.message}; the page said: ${lines.slice(-5).join(' | ')}`);
    return;
  } finally {
    await page.close();
  }
  const folder = path.join(out, name);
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

async function startProgram(query = '?lang=ja', context = null) {
  const opened = await openPage(query, context);
  await until('the program to start', () => opened.page.evaluate(() => window.kavrinReady === true));
  return opened;
}

// A drop of a real file's bytes onto the canvas, as the browser delivers one from the desktop.
async function dropFile(page, file) {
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

// Clicks at a point of the 640 x 480 surface, wherever the page has put the canvas.
async function clickSurface(page, x, y) {
  const box = await (await page.$('#canvas')).boundingBox();
  const scale = box.width / 640;
  const px = box.x + (x + 0.5) * scale;
  const py = box.y + (y + 0.5) * scale;
  await page.mouse.move(px, py);
  await seconds(0.1);
  await page.mouse.down();
  await seconds(0.15);
  await page.mouse.up();
  await seconds(0.15);
}
async function typeKey(page, key) {
  await page.keyboard.down(key);
  await seconds(0.1);
  await page.keyboard.up(key);
  await seconds(0.1);
}

async function checkExport(file) {
  const { page } = await startProgram();
  const downloads = path.join(out, 'export');
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  // Downloads of a browser context other than the first go where that context's id says.
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id,
  });
  await dropFile(page, file);
  await until('the confirm screen', async () => (await programState(page)).screen === 1);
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
  for (const [x, y] of [[192, 208], [64, 208], [256, 272], [60, 395]]) await clickSurface(page, x, y);
  const state = await until('the playback screen', async () => {
    const s = await programState(page);
    return s.screen === 4 ? s : null;
  });
  fs.writeFileSync(path.join(out, 'export-setup.txt'),
    `${state.cols}x${state.rows} ${state.sequence.slice(0, state.sequenceCount).join(',')} ` +
    `${state.cellWidth}x${state.cellHeight} ${state.offsetX},${state.offsetY} ${state.gapX},${state.gapY}\n`);
  for (const format of ['gif', 'webp', 'png', 'json']) {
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
}

async function checkList(good, bad) {
  let { page } = await startProgram();
  const stored = () => page.evaluate(() => {
    try {
      return new TextDecoder().decode(FS.readFile('/kavrin/Kavrin~animation_mode~.txt'));
    } catch (error) {
      return null;
    }
  });
  const before = await stored();
  await (await page.$('#list-file')).uploadFile(bad);
  const refused = await until('the damaged list to be answered', () => page.$eval('#message', (m) => m.textContent));
  if (!refused.includes(path.basename(bad))) fail(`a damaged list was answered with "${refused}"`);
  if ((await stored()) !== before) fail('a damaged list changed the stored one');
  await page.evaluate(() => { document.getElementById('message').textContent = ''; });
  await (await page.$('#list-file')).uploadFile(good);
  await until('the good list to be taken', () => page.$eval('#message', (m) => m.textContent));
  if ((await stored()) !== fs.readFileSync(good, 'utf8')) fail('a good list was not taken as the stored one');
  // Stored, it is there after a reload.
  await page.evaluate(() => window.kavrinPersist());
  const context = page.browserContext();
  await page.close();
  ({ page } = await startProgram('?lang=ja', context));
  if ((await stored()) !== fs.readFileSync(good, 'utf8')) fail('the list taken was gone after a reload');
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

async function bench() {
  const { page } = await openPage('?lang=ja');
  await until('the first frame', () => page.evaluate(() => window.kavrinReady === true));
  const timing = await page.evaluate(() => ({
    firstFrame: window.kavrinFirstFrameTime,
    start: performance.timing.navigationStart,
  }));
  console.log(`web.first_frame ${Math.round(timing.firstFrame)} ms`);
}

try {
  for (let i = 0; i < commands.length; ++i) {
    const command = commands[i];
    if (command === 'replay') {
      const names = [];
      while (i + 1 < commands.length && !['drop', 'export', 'list', 'storage', 'bench', 'replay'].includes(commands[i + 1])) names.push(commands[++i]);
      await runReplays(names);
    } else if (command === 'drop') {
      await checkDrop(commands[++i]);
    } else if (command === 'export') {
      await checkExport(commands[++i]);
    } else if (command === 'list') {
      await checkList(commands[++i], commands[++i]);
    } else if (command === 'storage') {
      await checkStorageRefused(commands[++i]);
    } else if (command === 'bench') {
      await bench();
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
