// Each object's live demo: the patch the worklet makes (objects as box
// text, cords, outlets played with a gain, messages sent at the start) and
// the controls, each sending a message into an inlet. Floats are sent with
// a point ("1000.000"), since an int at any inlet of duvane~ selects its
// response.
const float = (v) => Number(v).toFixed(3);
const int = (v) => String(Math.round(Number(v)));

const MX_DEMOS = {
  duvane: {
    vectorSize: 64,
    patch: {
      objects: ['noise~ 7 0.5', 'duvane~ 1000 0.8'],
      cords: [[0, 0, 1, 0]],
      play: [[1, 0, 0.5]],
    },
    picture: 'spectrum',
    controls: [
      { id: 'cutoff', label: 'cutoff (Hz), inlet 1', min: 50, max: 8000, step: 1, value: 1000, object: 1, inlet: 1, text: float, log: true },
      { id: 'q', label: 'resonance, inlet 2', min: 0, max: 1, step: 0.01, value: 0.8, object: 1, inlet: 2, text: float },
      { id: 'mode', label: 'response (int, any inlet)', choices: [[0, 'low-pass'], [1, 'high-pass'], [2, 'band-pass'], [3, 'notch']], value: 0, object: 1, inlet: 0, text: int },
      { id: 'clear', label: 'clear', button: 'clear', object: 1, inlet: 0 },
    ],
  },
  tivok: {
    vectorSize: 64,
    patch: {
      objects: ['tivok~'],
      play: [[0, 0, 0.8]],
      sends: [[0, 2, '10'], [0, 1, '12'], [0, 0, '4']],
    },
    picture: 'scope',
    controls: [
      { id: 'tone1', label: 'channel 1 tone, inlet 0', min: 0, max: 15, step: 1, value: 4, object: 0, inlet: 0, text: int },
      { id: 'freq1', label: 'channel 1 frequency, inlet 1', min: 0, max: 31, step: 1, value: 12, object: 0, inlet: 1, text: int },
      { id: 'vol1', label: 'channel 1 volume, inlet 2', min: 0, max: 15, step: 1, value: 10, object: 0, inlet: 2, text: int },
      { id: 'tone2', label: 'channel 2 tone, inlet 3', min: 0, max: 15, step: 1, value: 0, object: 0, inlet: 3, text: int },
      { id: 'freq2', label: 'channel 2 frequency, inlet 4', min: 0, max: 31, step: 1, value: 0, object: 0, inlet: 4, text: int },
      { id: 'vol2', label: 'channel 2 volume, inlet 5', min: 0, max: 15, step: 1, value: 0, object: 0, inlet: 5, text: int },
      { id: 'rate', label: 'playback rate, inlet 6', min: 0.25, max: 4, step: 0.01, value: 1, object: 0, inlet: 6, text: float },
    ],
  },
  selkin: {
    vectorSize: 64,
    patch: {
      objects: ['ramp~ 512', 'selkin~ 3'],
      cords: [[0, 0, 1, 0]],
      play: [[1, 0, 1 / 1536]],
    },
    picture: 'scope',
    controls: [
      { id: 'count', label: 'count (int: arms a repeat of N frames)', min: 1, max: 16, step: 1, value: 3, object: 1, inlet: 0, text: int },
      { id: 'bang', label: 'bang', button: 'bang', object: 1, inlet: 0 },
      { id: 'powerlock', label: 'powerlock', button: 'powerlock', object: 1, inlet: 0 },
      { id: 'stop', label: 'stop', button: 'stop', object: 1, inlet: 0 },
      { id: 'float', label: '2.5 (a float: as int 2)', button: '2.5', object: 1, inlet: 0 },
    ],
  },
  moirels: {
    vectorSize: 64,
    // 25 sines play the cells: each generation's lists set their
    // frequencies and gains (the page does that from the printed lists).
    patch: {
      objects: ['moirels'].concat(Array.from({ length: 25 }, (_, k) => 'sine~ ' + 50 * (k + 1))),
      play: Array.from({ length: 25 }, (_, k) => [k + 1, 0, 0.02]),
      print: [[0, 0]],
      metro: { object: 0, inlet: 0, message: 'bang', ms: 250 },
    },
    picture: 'cells',
    controls: [
      { id: 'metro', label: 'a generation every (ms)', min: 50, max: 1000, step: 10, value: 250, metro: true },
      { id: 'seed', label: 'int: random seed (1..100)', min: 1, max: 100, step: 1, value: 20, object: 0, inlet: 0, text: int },
      { id: 'rand', label: 'rand 20 100', button: 'rand 20 100', object: 0, inlet: 0 },
      { id: 'damp', label: 'damp', min: 1, max: 8, step: 0.1, value: 2, object: 0, inlet: 0, text: (v) => 'damp ' + float(v) },
      { id: 'diffuse', label: 'diffuse', min: 1, max: 8, step: 0.1, value: 3, object: 0, inlet: 0, text: (v) => 'diffuse ' + float(v) },
      { id: 'limit', label: 'limit', min: 2, max: 16, step: 1, value: 7, object: 0, inlet: 0, text: (v) => 'limit ' + int(v) },
      { id: 'freq', label: 'freq (Hz, the unit of random seeding)', min: 10, max: 200, step: 1, value: 50, object: 0, inlet: 0, text: (v) => 'freq ' + int(v) },
      { id: 'frate', label: 'frate', min: 1, max: 16, step: 1, value: 1, object: 0, inlet: 0, text: (v) => 'frate ' + int(v) },
      { id: 'nrand', label: 'nrand 5 20 100', button: 'nrand 5 20 100', object: 0, inlet: 0 },
      { id: 'nnew', label: 'nnew 1 3 100', button: 'nnew 1 3 100', object: 0, inlet: 0 },
      { id: 'set', label: 'set 12 440', button: 'set 12 440', object: 0, inlet: 0 },
    ],
  },
};
