// The site in a real browser (Debian's chromium, headless, driven by
// puppeteer-core), served on 127.0.0.1:
//  - the playground renders every example through the page's own offline
//    path (its worker), at two settings, and each result must equal the
//    native runner's, byte for byte (printed text and every recording);
//    where a script makes tivok~ (its noise table comes from the C
//    library's rand(), musl's here) it must equal the web runner's under
//    Node instead, and the samples that differ from native are counted;
//  - each object page starts its live demo, changes a control and measures
//    that the sound changes as the reference says;
//  - with the network gone after a first visit, a demo still plays and the
//    playground still renders (the service worker kept every file);
//  - any console error, uncaught exception or failed request fails;
//  - a screenshot of every page goes to SHOTS.
// usage: node run.js SITE NATIVE_RUNNER WEB_RUNNER SHOTS
const puppeteer = require('puppeteer-core');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('./serve.js');

const [site, nativeRunner, webRunner, shots] = process.argv.slice(2).map((a) => path.resolve(a));
const browserPath = process.env.MX_CHROMIUM || '/usr/lib/chromium/chromium';
let failures = 0;
const fail = (text) => { failures++; console.log('FAIL ' + text); };
const ok = (text) => console.log('ok   ' + text);

// The same rewriting as the worker's: WAV recordings into text ones.
const asText = (script) => script.replace(/^(record[ \t]+.*[ \t][^ \t]+)\.wav[ \t]*$/gm, '$1.wav.txt');

function runNatively(runner, script, options) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mx-web-'));
  fs.writeFileSync(path.join(dir, 'patch.mxs'), asText(script));
  fs.mkdirSync(path.join(dir, 'out'));
  const r = spawnSync(runner, options.concat(['-o', path.join(dir, 'out'), 'patch.mxs']), { cwd: dir, encoding: 'utf8' });
  const files = {};
  for (const name of fs.readdirSync(path.join(dir, 'out'))) files[name] = fs.readFileSync(path.join(dir, 'out', name), 'utf8');
  fs.rmSync(dir, { recursive: true });
  return { stdout: r.stdout, stderr: r.stderr, status: r.status, files };
}

function differences(a, b) {
  const out = [];
  if (a.stdout !== b.stdout) out.push('printed text');
  if (a.stderr !== b.stderr) out.push('errors');
  if (a.status !== b.status) out.push('exit status ' + a.status + ' against ' + b.status);
  const names = new Set(Object.keys(a.files).concat(Object.keys(b.files)));
  for (const n of names) if (a.files[n] !== b.files[n]) out.push(n);
  return out;
}

function samplesDiffering(a, b) {
  const x = a.split('\n'), y = b.split('\n');
  let n = 0;
  for (let i = 0; i < Math.max(x.length, y.length); i++) if (x[i] !== y[i]) n++;
  return n + ' of ' + (x.length - 1);
}

async function watch(page, label) {
  page.on('console', (m) => { if (m.type() === 'error') fail(label + ': console error: ' + m.text()); });
  page.on('pageerror', (e) => fail(label + ': uncaught: ' + e.message));
  page.on('requestfailed', (r) => fail(label + ': request failed: ' + r.url() + ' ' + (r.failure() || {}).errorText));
  page.on('response', (r) => { if (r.status() >= 400) fail(label + ': ' + r.status() + ' for ' + r.url()); });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each object: what its control must do to the sound.
const liveChecks = {
  async duvane(page) {
    await page.evaluate(() => mxLive.set('cutoff', 300));
    await sleep(700);
    const low = await page.evaluate(() => mxLive.measure());
    await page.evaluate(() => mxLive.set('cutoff', 5000));
    await sleep(700);
    const high = await page.evaluate(() => mxLive.measure());
    return [high.centroidHz > 2 * low.centroidHz,
      'cutoff 300 -> 5000 Hz moves the spectrum centroid from ' + low.centroidHz.toFixed(0) + ' to ' + high.centroidHz.toFixed(0) + ' Hz'];
  },
  async tivok(page) {
    await page.evaluate(() => mxLive.set('freq1', 24));
    await sleep(700);
    const low = await page.evaluate(() => mxLive.measure());
    await page.evaluate(() => mxLive.set('freq1', 2));
    await sleep(700);
    const high = await page.evaluate(() => mxLive.measure());
    return [high.centroidHz > 3 * low.centroidHz && low.rms > 0.01,
      'frequency control 24 -> 2 (tone 4) moves the centroid from ' + low.centroidHz.toFixed(0) + ' to ' + high.centroidHz.toFixed(0) + ' Hz (level ' + low.rms.toFixed(3) + ')'];
  },
  async selkin(page) {
    await sleep(300);
    const before = await page.evaluate(() => mxLive.measure());
    await page.evaluate(() => mxLive.set('powerlock'));
    await sleep(700);
    const after = await page.evaluate(() => mxLive.measure());
    return [before.rms < 0.01 && after.rms > 0.1,
      'powerlock passes the sync ramp through: level ' + before.rms.toFixed(4) + ' -> ' + after.rms.toFixed(3)];
  },
  async moirels(page) {
    await sleep(1200);
    const before = await page.evaluate(() => mxLive.measure());
    await page.evaluate(() => mxLive.set('rand'));
    await sleep(800);
    const after = await page.evaluate(() => mxLive.measure());
    const changed = before.cells && after.cells && before.cells.some((f, k) => f !== after.cells[k]);
    return [changed && after.rms > 0.001,
      '"rand 20 100" reseeds the cells (first cells ' + (before.cells || []).slice(0, 3) + ' -> ' + (after.cells || []).slice(0, 3) + '), level ' + after.rms.toFixed(3)];
  },
};

(async () => {
  fs.mkdirSync(shots, { recursive: true });
  const server = await serve(site, 0);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const launched = Date.now();
  const browser = await puppeteer.launch({
    executablePath: browserPath, headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--mute-audio', '--autoplay-policy=no-user-gesture-required'],
  });
  console.log('chromium ' + (await browser.version()) + ' started in ' + (Date.now() - launched) + ' ms');
  const times = [];
  try {
    // The index.
    let page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    await watch(page, 'index');
    await page.goto(base + 'index.html', { waitUntil: 'load' });
    await page.screenshot({ path: path.join(shots, 'index.png'), fullPage: true });
    await page.close();

    // The playground: every example through the page's offline path.
    page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 900 });
    await watch(page, 'playground');
    await page.goto(base + 'playground.html', { waitUntil: 'load' });
    const examples = await page.evaluate(() => MX_EXAMPLES);
    for (const [name, script] of Object.entries(examples)) {
      for (const options of [[], ['--vectorsize', '32', '--inplace']]) {
        const label = 'playground ' + name + (options.length ? ' (' + options.join(' ') + ')' : '');
        const web = await page.evaluate((s, o) => mxPlayground.render(s, o), script, options);
        const native = runNatively(nativeRunner, script, options);
        const against = differences(web, native);
        if (!against.length) { ok(label + ': identical to native (' + Object.keys(web.files).length + ' recordings, rendered in ' + web.ms.toFixed(0) + ' ms)'); continue; }
        if (/^new .* tivok~/m.test(script)) {
          const node = runNatively(webRunner, script, options);
          const againstNode = differences(web, node);
          const onlyRecordings = against.every((d) => d in web.files);
          if (!againstNode.length && onlyRecordings) {
            ok(label + ': identical to the web runner under Node; against native, rand()\'s noise table: ' +
               against.map((d) => d + ' ' + samplesDiffering(web.files[d], native.files[d]) + ' samples differ').join(', '));
            continue;
          }
        }
        fail(label + ': differs from native in ' + against.join(', '));
      }
    }
    // What the page shows after a render.
    await page.select('#example', 'duvane');
    await page.click('#render');
    await page.waitForSelector('.recording canvas', { timeout: 60000 });
    await page.screenshot({ path: path.join(shots, 'playground.png'), fullPage: true });
    await page.close();

    // Each object's page and live demo.
    for (const name of Object.keys(liveChecks)) {
      page = await browser.newPage();
      await page.setViewport({ width: 1000, height: 900 });
      await watch(page, name);
      const began = Date.now();
      await page.goto(base + name + '.html', { waitUntil: 'load' });
      const loadMs = Date.now() - began;
      await page.click('#start');
      await page.waitForFunction(() => mxLive.timing.firstSoundMs !== undefined, { timeout: 20000 });
      const firstSound = await page.evaluate(() => mxLive.timing.firstSoundMs);
      times.push(name + ': page loaded in ' + loadMs + ' ms, first sound ' + firstSound.toFixed(0) + ' ms after start');
      const [passed, text] = await liveChecks[name](page);
      (passed ? ok : fail)(name + ' live: ' + text);
      // Every control, at its ends and back: the object takes each message
      // (a refusal would be an error line among the printed messages).
      const refused = await page.evaluate(async () => {
        const demo = MX_DEMOS[document.body.dataset.object];
        for (const c of demo.controls) {
          const values = c.button ? [undefined] : c.choices ? c.choices.map((x) => x[0]).concat([c.value]) : [c.min, c.max, c.value];
          for (const v of values) mxLive.set(c.id, v);
        }
        await new Promise((r) => setTimeout(r, 500));
        return document.getElementById('messages').textContent.split('\n').filter((l) => /error/.test(l));
      });
      if (refused.length) fail(name + ' live: a control\'s message was refused: ' + refused.join(' | '));
      else ok(name + ' live: every control\'s message taken');
      await page.screenshot({ path: path.join(shots, name + '.png'), fullPage: true });
      await page.close();
    }

    // Offline once loaded: the service worker has kept every file, so with
    // the network gone a page still plays and the playground still renders.
    page = await browser.newPage();
    await watch(page, 'offline');
    await page.goto(base + 'index.html', { waitUntil: 'load' });
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      while ((await (await caches.open((await caches.keys())[0])).keys()).length === 0) await new Promise((r) => setTimeout(r, 100));
    });
    await page.setOfflineMode(true);
    await page.goto(base + 'tivok.html', { waitUntil: 'load' });
    await page.click('#start');
    await page.waitForFunction(() => mxLive.timing.firstSoundMs !== undefined, { timeout: 20000 });
    await sleep(500);
    const level = (await page.evaluate(() => mxLive.measure())).rms;
    await page.goto(base + 'playground.html', { waitUntil: 'load' });
    const rendered = await page.evaluate(() => mxPlayground.render(MX_EXAMPLES.selkin, []));
    const offline = level > 0.01 && rendered.status === 0 && Object.keys(rendered.files).length === 3;
    (offline ? ok : fail)('offline: tivok~ plays (level ' + level.toFixed(3) + ') and the playground renders selkin.mxs (status ' + rendered.status + ')');
    await page.close();
  } catch (e) {
    fail('the run stopped: ' + (e.stack || e));
  } finally {
    await browser.close();
    server.close();
  }
  for (const t of times) console.log('time ' + t);
  console.log(failures ? failures + ' failed' : 'all passed');
  process.exit(failures ? 1 : 0);
})();
