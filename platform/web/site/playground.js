// The playground: a patch script (typed, or one of the examples) rendered
// offline in a worker (render-worker.js), its recordings plotted, played
// and offered as WAV and text files. window.mxPlayground.render(script,
// options) is what the browser tests call: the page's own offline path.
(function () {
  const worker = new Worker('render-worker.js');
  const waiting = new Map();
  let next = 0;
  worker.onmessage = (e) => { waiting.get(e.data.id)(e.data); waiting.delete(e.data.id); };

  function render(script, options) {
    return new Promise((resolve) => {
      const id = next++;
      waiting.set(id, resolve);
      worker.postMessage({ id, script, options: options || [] });
    });
  }

  const source = document.getElementById('script');
  const picker = document.getElementById('example');
  const results = document.getElementById('results');
  for (const name of Object.keys(MX_EXAMPLES)) picker.add(new Option(name + '.mxs', name));
  picker.addEventListener('change', () => { source.value = MX_EXAMPLES[picker.value]; });
  source.value = MX_EXAMPLES[picker.value];

  function options() {
    const o = ['--vectorsize', document.getElementById('vectorsize').value,
               '--samplerate', document.getElementById('samplerate').value,
               '--chain', document.getElementById('chain').value];
    if (document.getElementById('inplace').checked) o.push('--inplace');
    return o;
  }

  document.getElementById('render').addEventListener('click', async () => {
    results.textContent = 'rendering...';
    const r = await render(source.value, options());
    show(r, Number(document.getElementById('samplerate').value));
  });

  function show(r, rate) {
    results.textContent = '';
    const head = document.createElement('p');
    head.textContent = 'rendered in ' + r.ms.toFixed(0) + ' ms, exit status ' + r.status;
    const printed = document.createElement('pre');
    printed.textContent = r.stdout + r.stderr;
    results.append(head, printed);
    for (const [name, text] of Object.entries(r.files)) {
      const samples = Float64Array.from(text.split('\n').filter((l) => l !== ''), Number);
      const box = document.createElement('div');
      box.className = 'recording';
      const title = document.createElement('h3');
      title.textContent = name + ' (' + samples.length + ' samples, ' + (samples.length / rate).toFixed(2) + ' s)';
      const canvas = document.createElement('canvas');
      canvas.width = 900; canvas.height = 160;
      plot(canvas, samples);
      const play = document.createElement('button');
      play.textContent = 'play';
      play.addEventListener('click', () => playSamples(samples, rate));
      box.append(title, canvas, play, ' ',
                 link(name.replace(/\.wav\.txt$|\.txt$/, '') + '.wav', wav(samples, rate), 'WAV'), ' ',
                 link(name, new Blob([text], { type: 'text/plain' }), 'text'));
      results.append(box);
    }
  }

  // Each pixel column shows the range of its samples.
  function plot(canvas, samples) {
    const g = canvas.getContext('2d');
    const w = canvas.width, h = canvas.height;
    let peak = 1e-9;
    for (const v of samples) if (Number.isFinite(v)) peak = Math.max(peak, Math.abs(v));
    g.fillStyle = '#fcfcf8'; g.fillRect(0, 0, w, h);
    g.strokeStyle = '#1d4f91'; g.beginPath();
    const per = samples.length / w;
    for (let x = 0; x < w; x++) {
      let lo = Infinity, hi = -Infinity;
      for (let i = Math.floor(x * per); i < Math.max(Math.floor((x + 1) * per), Math.floor(x * per) + 1) && i < samples.length; i++) {
        lo = Math.min(lo, samples[i]); hi = Math.max(hi, samples[i]);
      }
      if (lo === Infinity) continue;
      g.moveTo(x + 0.5, h / 2 - hi / peak * (h / 2 - 2));
      g.lineTo(x + 0.5, h / 2 - lo / peak * (h / 2 - 2) + 1);
    }
    g.stroke();
    g.fillStyle = '#555'; g.font = '12px sans-serif'; g.fillText('peak ' + peak.toPrecision(4), 6, 14);
  }

  function playSamples(samples, rate) {
    const context = new AudioContext();
    const buffer = context.createBuffer(1, Math.max(1, samples.length), rate);
    buffer.getChannelData(0).set(samples.map((v) => Math.max(-1, Math.min(1, v))));
    const node = new AudioBufferSourceNode(context, { buffer });
    node.connect(context.destination);
    node.onended = () => context.close();
    node.start();
  }

  // A WAV file of 32-bit floats, one channel.
  function wav(samples, rate) {
    const data = new ArrayBuffer(44 + 4 * samples.length);
    const v = new DataView(data);
    const tag = (at, s) => { for (let i = 0; i < 4; i++) v.setUint8(at + i, s.charCodeAt(i)); };
    tag(0, 'RIFF'); v.setUint32(4, 36 + 4 * samples.length, true); tag(8, 'WAVE');
    tag(12, 'fmt '); v.setUint32(16, 16, true); v.setUint16(20, 3, true); v.setUint16(22, 1, true);
    v.setUint32(24, rate, true); v.setUint32(28, rate * 4, true); v.setUint16(32, 4, true); v.setUint16(34, 32, true);
    tag(36, 'data'); v.setUint32(40, 4 * samples.length, true);
    samples.forEach((s, i) => v.setFloat32(44 + 4 * i, s, true));
    return new Blob([data], { type: 'audio/wav' });
  }

  function link(name, blob, text) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.textContent = 'download ' + text;
    return a;
  }

  window.mxPlayground = { render };
})();
