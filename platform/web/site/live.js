// An object page's live demo: an AudioContext, the objects in an
// AudioWorkletNode (live-worklet.js), an AnalyserNode behind it for the
// scope and the spectrum, the controls of demos.js. window.mxLive is what
// the browser tests drive: start(), set(id, value), measure().
(function () {
  const name = document.body.dataset.object;
  const demo = MX_DEMOS[name];
  const status = document.getElementById('status');
  const log = document.getElementById('messages');
  let context = null, node = null, analyser = null, cells = null;
  let wasmModule = null;
  const timing = {};

  async function start() {
    if (context) return;
    const began = performance.now();
    context = new AudioContext({ latencyHint: 'interactive' });
    if (!wasmModule) wasmModule = await WebAssembly.compileStreaming(fetch('mx-live.wasm'));
    await context.audioWorklet.addModule('live-worklet.js');
    node = new AudioWorkletNode(context, 'mx-live', {
      numberOfInputs: 0, outputChannelCount: [2],
      processorOptions: { module: wasmModule, patch: demo.patch, vectorSize: demo.vectorSize },
    });
    node.port.onmessage = (e) => received(e.data.messages);
    node.onprocessorerror = (e) => { console.error('the demo stopped: ' + (e.message || 'an error in the audio worklet')); };
    analyser = new AnalyserNode(context, { fftSize: 4096, smoothingTimeConstant: 0.5 });
    const volume = new GainNode(context, { gain: 0.5 });
    node.connect(analyser);
    analyser.connect(volume).connect(context.destination);
    await context.resume();
    timing.firstSoundMs = performance.now() - began;
    status.textContent = 'playing at ' + context.sampleRate + ' Hz, vectors of ' + demo.vectorSize +
      ' samples (ready in ' + timing.firstSoundMs.toFixed(0) + ' ms)';
    document.getElementById('start').textContent = 'stop';
    setInterval(() => node.port.postMessage({ poll: true }), 100);
    requestAnimationFrame(draw);
  }

  async function stop() {
    if (!context) return;
    await context.close();
    context = null;
    node = null;
    status.textContent = 'stopped';
    document.getElementById('start').textContent = 'start';
  }

  function received(text) {
    if (!text) return;
    for (const line of text.split('\n')) {
      if (!line) continue;
      const list = line.match(/^0 0: (\d) (\d) (\d) (-?\d+)$/);
      if (list && name === 'moirels') { cell(+list[1], +list[2], +list[3], +list[4]); continue; }
      if (line === '0 0: 0') continue;
      log.textContent = (line + '\n' + log.textContent).slice(0, 4000);
    }
  }

  // moirels: "1 ROW COLUMN FREQUENCY", "2 ROW COLUMN AMPLITUDE": the cell's
  // sine follows, and the picture.
  function cell(kind, row, column, value) {
    cells = cells || Array.from({ length: 25 }, (_, k) => ({ frequency: 50 * (k + 1), amplitude: 100 }));
    const k = 5 * row + column;
    if (kind === 1) {
      cells[k].frequency = value;
      node.port.postMessage({ send: [k + 1, 0, float(value)] });
    } else {
      cells[k].amplitude = value;
      node.port.postMessage({ gain: [k, 0.02 * Math.max(0, Math.min(value, 128)) / 128] });
    }
  }

  function send(control, value) {
    if (control.metro) { if (node) node.port.postMessage({ metro: Number(value) }); return; }
    const text = control.button ? control.button : control.text(value);
    if (node) node.port.postMessage({ send: [control.object, control.inlet, text] });
    const shown = document.getElementById('value-' + control.id);
    if (shown) shown.textContent = control.button ? '' : control.choices ? '' : text;
  }

  function controls() {
    const box = document.getElementById('controls');
    for (const c of demo.controls) {
      const row = document.createElement('label');
      row.className = 'control';
      if (!c.button) row.append(c.label + ' '); // a button says it itself
      let input;
      if (c.button) {
        input = document.createElement('button');
        input.textContent = c.button;
        input.addEventListener('click', () => send(c));
      } else if (c.choices) {
        input = document.createElement('select');
        for (const [v, text] of c.choices) input.add(new Option(text, v));
        input.value = c.value;
        input.addEventListener('change', () => send(c, input.value));
      } else {
        input = document.createElement('input');
        input.type = 'range';
        const toValue = (p) => c.log ? Math.round(c.min * Math.pow(c.max / c.min, p / 1000)) : p;
        const toPosition = (v) => c.log ? 1000 * Math.log(v / c.min) / Math.log(c.max / c.min) : v;
        if (c.log) { input.min = 0; input.max = 1000; input.step = 1; } else { input.min = c.min; input.max = c.max; input.step = c.step; }
        input.value = toPosition(c.value);
        input.addEventListener('input', () => send(c, toValue(Number(input.value))));
        c.setPosition = (v) => { input.value = toPosition(v); send(c, v); };
        const shown = document.createElement('output');
        shown.id = 'value-' + c.id;
        shown.textContent = c.text ? c.text(c.value) : c.value;
        row.append(input, ' ', shown);
        box.append(row);
        continue;
      }
      input.id = 'control-' + c.id;
      row.append(input);
      box.append(row);
    }
  }

  const scope = document.getElementById('scope');
  const spectrum = document.getElementById('spectrum');
  function draw() {
    if (!analyser) return;
    const time = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(time);
    plot(scope, time, -1, 1, 'scope');
    if (demo.picture === 'cells' && cells) drawCells(spectrum);
    else {
      const freq = new Float32Array(analyser.frequencyBinCount);
      analyser.getFloatFrequencyData(freq);
      spectrumPlot(spectrum, freq);
    }
    requestAnimationFrame(draw);
  }

  function plot(canvas, data, low, high, title) {
    const g = canvas.getContext('2d');
    const w = canvas.width, h = canvas.height;
    g.fillStyle = '#fcfcf8'; g.fillRect(0, 0, w, h);
    g.strokeStyle = '#ccc'; g.beginPath(); g.moveTo(0, h / 2); g.lineTo(w, h / 2); g.stroke();
    g.strokeStyle = '#1d4f91'; g.beginPath();
    for (let x = 0; x < w; x++) {
      const v = data[Math.floor(x * data.length / w)];
      const y = h - (Math.max(low, Math.min(high, v)) - low) / (high - low) * h;
      x ? g.lineTo(x, y) : g.moveTo(x, y);
    }
    g.stroke();
    g.fillStyle = '#555'; g.font = '12px sans-serif'; g.fillText(title, 6, 14);
  }

  // The spectrum on a logarithmic frequency axis, 20 Hz to half the sample
  // rate, -140 to 0 dB, with a mark at each decade.
  function spectrumPlot(canvas, db) {
    const g = canvas.getContext('2d');
    const w = canvas.width, h = canvas.height, nyquist = context.sampleRate / 2;
    const x = (hz) => w * Math.log(hz / 20) / Math.log(nyquist / 20);
    g.fillStyle = '#fcfcf8'; g.fillRect(0, 0, w, h);
    g.strokeStyle = '#ddd'; g.fillStyle = '#777'; g.font = '11px sans-serif';
    for (const hz of [100, 1000, 10000]) {
      g.beginPath(); g.moveTo(x(hz), 0); g.lineTo(x(hz), h); g.stroke();
      g.fillText(hz >= 1000 ? hz / 1000 + ' kHz' : hz + ' Hz', x(hz) + 3, h - 4);
    }
    g.strokeStyle = '#1d4f91'; g.beginPath();
    for (let i = 1; i < db.length; i++) {
      const hz = i * nyquist / db.length;
      if (hz < 20) continue;
      const y = h - (Math.max(-140, Math.min(0, db[i])) + 140) / 140 * h;
      i === 1 ? g.moveTo(x(hz), y) : g.lineTo(x(hz), y);
    }
    g.stroke();
    g.fillStyle = '#555'; g.font = '12px sans-serif';
    g.fillText('spectrum (dB, 20 Hz to ' + nyquist / 1000 + ' kHz)', 6, 14);
  }

  function drawCells(canvas) {
    const g = canvas.getContext('2d');
    const w = canvas.width, h = canvas.height, size = Math.min(w, h) / 5;
    g.fillStyle = '#fcfcf8'; g.fillRect(0, 0, w, h);
    cells.forEach((c, k) => {
      // Hue from the frequency (low blue, high red), lightness from the amplitude.
      const hue = 240 - Math.min(240, 240 * Math.log2(Math.max(c.frequency, 1) / 25) / 7);
      const light = 20 + 50 * Math.max(0, Math.min(c.amplitude, 128)) / 128;
      const x = (k % 5) * size, y = Math.floor(k / 5) * size;
      g.fillStyle = 'hsl(' + hue + ',70%,' + light + '%)';
      g.fillRect(x + 2, y + 2, size - 4, size - 4);
      g.fillStyle = light > 45 ? '#111' : '#fff'; g.font = '12px sans-serif';
      g.fillText(c.frequency + ' Hz', x + 8, y + 20);
      g.fillText('amp ' + c.amplitude, x + 8, y + 36);
    });
  }

  // For the tests: the spectrum's centroid (Hz) and the level (RMS) now.
  function measure() {
    const freq = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(freq);
    const time = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(time);
    let sum = 0, weighted = 0, square = 0;
    freq.forEach((db, i) => { const p = Math.pow(10, db / 10); sum += p; weighted += p * i; });
    time.forEach((v) => { square += v * v; });
    return {
      centroidHz: sum > 0 ? weighted / sum * context.sampleRate / analyser.fftSize : 0,
      rms: Math.sqrt(square / time.length),
      cells: cells ? cells.map((c) => c.frequency) : null,
    };
  }

  function set(id, value) {
    const c = demo.controls.find((x) => x.id === id);
    if (c.setPosition) c.setPosition(value); else send(c, value);
  }

  controls();
  document.getElementById('start').addEventListener('click', () => (context ? stop() : start()));
  window.mxLive = { start, stop, set, measure, timing };
})();
