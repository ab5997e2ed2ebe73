(function () {
'use strict';
var D = DADES;
var N = D.n, S = D.salts.length / 4, M = D.missatges;
var svg = document.getElementById('xarxa');
var NS = 'http://www.w3.org/2000/svg';
var nodes = [], cercles = [], textos = [], titols = [], rangs = [], bucles = [], files = [];
for (var k = 1; k <= N; k++) {
  var g = svg.querySelector('g[data-node="' + k + '"]');
  nodes.push(g); cercles.push(g.querySelector('circle')); textos.push(g.querySelector('text'));
  titols.push(g.querySelector('title')); rangs.push(g.getAttribute('data-rang'));
  bucles.push(svg.querySelector('circle[data-bucle="' + k + '"]'));
  files.push(document.querySelector('tr[data-fila="' + k + '"]'));
}
var O = new Float64Array(N), I = new Float64Array(N), R = new Float64Array(N);
var brut = new Uint8Array(N), llista_bruts = [];
// Summary figures after p events, worked out once.
var REB = new Float64Array(S + 1), SUMA = new Float64Array(S + 1), MAXD = new Float64Array(S + 1);
var font = new Int32Array(M + 1), lloc = new Int32Array(M + 1), vist = new Uint8Array(M + 1);
// The message's previous event for each event, and its latest one applied.
var ANT = new Int32Array(S), ult = new Int32Array(M + 1).fill(-1);
(function () {
  var salts = new Float64Array(M + 1), reb = 0, suma = 0, maxd = 0;
  for (var i = 0; i < S; i++) {
    var m = D.salts[4 * i], f = D.salts[4 * i + 3];
    if (font[m] === 0) font[m] = D.salts[4 * i + 1];
    ANT[i] = ult[m]; ult[m] = i;
    if (f & 1) { reb++; suma += salts[m]; if (salts[m] > maxd) maxd = salts[m]; }
    else salts[m]++;
    REB[i + 1] = reb; SUMA[i + 1] = suma; MAXD[i + 1] = maxd;
  }
  ult.fill(-1);
})();
var punts = [], rastres = [];
var capa = document.getElementById('missatges'), capa_rastres = document.getElementById('rastres');
function color(m) { return 'hsl(' + ((m * 137.508) % 360).toFixed(1) + ',75%,45%)'; }
for (var m = 1; m <= M; m++) {
  lloc[m] = font[m]; vist[m] = font[m] !== 0 ? 1 : 0;
  var c = document.createElementNS(NS, 'circle');
  c.setAttribute('r', '5'); c.setAttribute('class', 'mis'); c.setAttribute('fill', color(m));
  c.setAttribute('data-missatge', m);
  capa.appendChild(c); punts.push(c);
  var l = document.createElementNS(NS, 'line');
  l.setAttribute('class', 'rastre'); l.setAttribute('stroke', color(m)); l.setAttribute('display', 'none');
  capa_rastres.appendChild(l); rastres.push(l);
}
function desplacament(m) { var a = m * 2.39996; return [5 * Math.cos(a), 5 * Math.sin(a)]; }
function col(t) {
  var e = [[255, 255, 204], [253, 141, 60], [189, 0, 38]];
  var x = Math.min(Math.max(t, 0), 1) * 2, tr = x >= 1 ? 1 : 0, f = x - tr, a = e[tr], b = e[tr + 1], s = '#';
  for (var j = 0; j < 3; j++) { var v = Math.round(a[j] + (b[j] - a[j]) * f); s += (v < 16 ? '0' : '') + v.toString(16); }
  return s;
}
function radi(v) {
  var t = D.imax > D.imin ? (v - D.imin) / (D.imax - D.imin) : 0;
  t = Math.min(Math.max(t, 0), 1);
  var dm = D.dmin, dx = D.dmax;
  return [Math.sqrt(dm * dm + t * (dx * dx - dm * dm)) / 2, t];
}
function marca(k) { if (!brut[k]) { brut[k] = 1; llista_bruts.push(k); } }
function aplica(i, s) {
  var b = 4 * i, m = D.salts[b], de = D.salts[b + 1], a = D.salts[b + 2], f = D.salts[b + 3], k = de - 1;
  if (f & 2) O[k] += s;
  if (f & 4) I[k] += s;
  if (f & 1) R[k] += s;
  marca(k);
  if (s > 0) { lloc[m] = a; vist[m] = (f & 1) ? 0 : 1; ult[m] = i; }
  else { lloc[m] = de; vist[m] = 1; ult[m] = ANT[i]; }
}
// The last hop of a message still on its way, drawn in its colour.
function pinta_rastre(m) {
  var j = ult[m], l = rastres[m - 1];
  if (j < 0 || !vist[m] || (D.salts[4 * j + 3] & 1)) { l.setAttribute('display', 'none'); return; }
  var de = D.salts[4 * j + 1] - 1, a = D.salts[4 * j + 2] - 1;
  l.setAttribute('x1', D.x[de]); l.setAttribute('y1', D.y[de]);
  l.setAttribute('x2', D.x[a]); l.setAttribute('y2', D.y[a]);
  l.removeAttribute('display');
}
var pos = 0, actius = [];
// The rows of the nodes that changed last are lit, unless after a jump.
function pinta_nodes(salt) {
  for (var j = 0; j < actius.length; j++) if (files[actius[j]]) files[actius[j]].classList.remove('actiu');
  actius = salt ? llista_bruts.slice(0, 50) : [];
  for (var q = 0; q < llista_bruts.length; q++) {
    var k = llista_bruts[q], g = nodes[k], c = cercles[k], rt = radi(I[k]);
    brut[k] = 0;
    g.setAttribute('data-mis-origen', O[k]);
    g.setAttribute('data-mis-intermediari', I[k]);
    g.setAttribute('data-mis-desti', R[k]);
    c.setAttribute('r', rt[0].toFixed(2));
    if (bucles[k]) {
      var dl = (rt[0] + 8 * 0.4) / Math.SQRT2;
      bucles[k].setAttribute('cx', (D.x[k] + dl).toFixed(1)); bucles[k].setAttribute('cy', (D.y[k] - dl).toFixed(1));
    }
    c.setAttribute('fill', col(rt[1]));
    textos[k].setAttribute('fill', rt[1] > 0.6 ? '#fff' : '#000');
    titols[k].textContent = 'node ' + (k + 1) + ': rang ' + rangs[k] + ', origen ' + O[k] + ', intermediari ' + I[k] + ', desti ' + R[k];
    var fl = files[k];
    if (fl) {
      fl.cells[2].textContent = O[k]; fl.cells[3].textContent = I[k]; fl.cells[4].textContent = R[k];
    }
  }
  llista_bruts = [];
  for (var j = 0; j < actius.length; j++) if (files[actius[j]]) files[actius[j]].classList.add('actiu');
}
var moviments = {};
function situa(m, x, y) { var d = desplacament(m); punts[m - 1].setAttribute('cx', (x + d[0]).toFixed(1)); punts[m - 1].setAttribute('cy', (y + d[1]).toFixed(1)); }
function situa_tots() {
  moviments = {};
  for (var m = 1; m <= M; m++) {
    var p = punts[m - 1];
    pinta_rastre(m);
    if (!vist[m]) { p.setAttribute('display', 'none'); continue; }
    p.removeAttribute('display');
    situa(m, D.x[lloc[m] - 1], D.y[lloc[m] - 1]);
  }
}
function mou(m, de, a, dur) {
  punts[m - 1].removeAttribute('display');
  moviments[m] = { de: de, a: a, t0: performance.now(), dur: dur };
}
var el = function (id) { return document.getElementById(id); };
function pinta_xifres() {
  el('pos').textContent = pos + ' / ' + S;
  el('temps').value = pos;
  el('x-rebuts').textContent = REB[pos];
  el('x-circulant').textContent = M - REB[pos];
  el('x-maxima').textContent = MAXD[pos];
  el('x-mitjana').textContent = REB[pos] > 0 ? (SUMA[pos] / REB[pos]).toFixed(2) : '0.00';
  el('resum').hidden = pos !== S;
}
function ves(p) {
  p = Math.max(0, Math.min(S, p));
  while (pos < p) aplica(pos++, 1);
  while (pos > p) aplica(--pos, -1);
  pinta_nodes(false); situa_tots(); pinta_xifres();
}
var VEL = [1, 2, 5, 10, 25, 50, 100, 250, 1000];
var jugant = false, acumulat = 0, ultim = 0;
function velocitat() { return VEL[+el('velocitat').value]; }
function endavant(animat) {
  if (pos >= S) return;
  var b = 4 * pos, m = D.salts[b], de = D.salts[b + 1], a = D.salts[b + 2], f = D.salts[b + 3];
  aplica(pos++, 1);
  pinta_rastre(m);
  if (animat && !(f & 1)) mou(m, de, a, Math.min(0.8, 0.9 / velocitat()) * 1000);
  else if (f & 1) { delete moviments[m]; punts[m - 1].setAttribute('display', 'none'); }
}
function enrere() {
  if (pos <= 0) return;
  var b = 4 * (pos - 1), m = D.salts[b], de = D.salts[b + 1], a = D.salts[b + 2], f = D.salts[b + 3];
  aplica(--pos, -1);
  pinta_rastre(m);
  if (f & 1) { delete moviments[m]; situa(m, D.x[de - 1], D.y[de - 1]); punts[m - 1].removeAttribute('display'); }
  else mou(m, a, de, 300);
}
function fotograma(t) {
  if (jugant) {
    acumulat += (t - ultim) / 1000 * velocitat();
    var n = 0;
    while (acumulat >= 1 && pos < S && n < 2000) { endavant(true); acumulat -= 1; n++; }
    if (pos >= S) atura();
  }
  ultim = t;
  for (var k in moviments) {
    // A frame's time can be older than the moment a move began (it was
    // started by a later event in the same frame): such a dot stays put.
    var mv = moviments[k], u = Math.min(1, Math.max(0, (t - mv.t0) / mv.dur));
    var x = D.x[mv.de - 1] + (D.x[mv.a - 1] - D.x[mv.de - 1]) * u, y = D.y[mv.de - 1] + (D.y[mv.a - 1] - D.y[mv.de - 1]) * u;
    situa(+k, x, y);
    if (u >= 1) delete moviments[k];
  }
  if (llista_bruts.length) pinta_nodes(true);
  pinta_xifres();
  requestAnimationFrame(fotograma);
}
function juga() { if (pos >= S) ves(0); jugant = true; acumulat = 1; el('juga').textContent = '||'; el('juga').title = 'Atura'; }
function atura() { jugant = false; el('juga').textContent = '\u25B6'; el('juga').title = 'Reprodueix'; }
el('juga').onclick = function () { jugant ? atura() : juga(); };
el('endavant').onclick = function () { atura(); endavant(true); pinta_nodes(true); pinta_xifres(); };
el('enrere').onclick = function () { atura(); enrere(); pinta_nodes(true); pinta_xifres(); };
el('inici').onclick = function () { atura(); ves(0); };
el('final').onclick = function () { atura(); ves(S); };
el('temps').oninput = function () { atura(); ves(+this.value); };
el('velocitat').oninput = function () { el('vel').textContent = velocitat() + ' esdeveniments/s'; };
el('vel').textContent = velocitat() + ' esdeveniments/s';
// #fi shows the final state at once, #N the state after N events.
function segons_hash() {
  var h = location.hash.slice(1);
  if (h === 'fi') { atura(); ves(S); }
  else if (/^[0-9]+$/.test(h)) { atura(); ves(+h); }
}
window.addEventListener('hashchange', segons_hash);
// Space plays or pauses, the arrows step, Home and End jump.
document.addEventListener('keydown', function (ev) {
  if (ev.target && ev.target.tagName === 'INPUT') return;
  var f = { ' ': 'juga', ArrowRight: 'endavant', ArrowLeft: 'enrere', Home: 'inici', End: 'final' }[ev.key];
  if (f) { ev.preventDefault(); el(f).onclick(); }
});
ves(0);
segons_hash();
requestAnimationFrame(function (t) { ultim = t; fotograma(t); });
})();
