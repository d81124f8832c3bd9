/*
 * Builds the HTML of the recorder's web pages as strings and holds the script and stylesheet they
 * link to. Head opens a document up to the end of its header; each page function then adds its own
 * main element and closes main, body and html. The live and day pages arrive as empty frames whose
 * values the script fetches, while the list of days carries its figures in the HTML and works
 * without the script. Element ids, class names and data attributes tie markup, script and style
 * together, so a change to one has to be made in the others too.
 */
#include "tools/web/pages.h"

#include <charconv>

namespace web {

namespace {

// Takes both arguments as plain text and escapes them here, so callers must not escape them first.
// Body is left open for the caller to close.
std::string Head(const std::string& host, const std::string& title) {
  // The script is linked with defer, so it runs once the document is parsed; it looks up its
  // elements by id at once and would find none if it ran from the head. The color-scheme line goes
  // with the dark variant in kStyle.
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta name=\"color-scheme\" content=\"light dark\">"
         "<title>" +
         HtmlEscape(title + " – Tavrolin " + host) +
         "</title><link rel=\"icon\" href=\"/icon.svg\" type=\"image/svg+xml\">"
         "<link rel=\"stylesheet\" href=\"/style.css\">"
         "<script src=\"/app.js\" defer></script></head>\n<body><header><h1>Tavrolin <span>" +
         HtmlEscape(host) +
         "</span></h1><nav><a href=\"/\">Now</a> <a href=\"/logs\">Days</a></nav></header>\n";
}

// Rounds to the given decimals: 49.98765 with 3 gives "49.988". to_chars ignores the locale, so
// the decimal sign is a point wherever the recorder runs.
std::string Fixed(double v, int decimals) {
  // The text has to fit here: with 3 decimals, 60 characters remain for the sign and the digits
  // before the point.
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  return std::string(text, end.ptr);
}

// "+1.2", "−0.3", and "±0.0" for what rounds to nothing.
std::string Signed(double v, int decimals) {
  // The magnitude is formatted alone, so that the sign can be chosen after rounding and written
  // with the same minus character as in the script.
  const std::string digits = Fixed(v < 0 ? -v : v, decimals);
  // Looks at the rounded digits, not at v: -0.04 with 1 decimal gives "0.0", which holds nothing
  // but zeros and the point, so it becomes "±0.0" and not "−0.0". "10.0" holds a 1 and keeps its
  // sign.
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return (zero ? "±" : v > 0 ? "+" : "−") + digits;
}

// A day's or a month's figures, readable: what one looks at first.
std::string Figures(const DayListing& row) {
  // Rows without quality stop here, so the code below may dereference it freely.
  if (!row.quality) return "<p class=\"small\">No values.</p>";
  const analysis::QualityRow& q = *row.quality;
  // Puts name and value into the markup unescaped, which holds as long as they are fixed labels
  // and formatted numbers, as below. Text from a log or a file name would need HtmlEscape first.
  auto item = [](const std::string& name, const std::string& value) {
    return "<div><dt>" + name + "</dt><dd>" + value + "</dd></div>";
  };
  std::string out = "<dl class=\"figures\">";
  out += item("values", std::to_string(q.values));
  out += item("mean", Fixed(q.mean, 3) + " Hz");
  out += item("least", Fixed(q.min, 3) + " Hz");
  out += item("greatest", Fixed(q.max, 3) + " Hz");
  // Both sides of the band go into one figure: 12 below and 30 above show as "42 s".
  out += item("outside ±50 mHz", std::to_string(q.below + q.above) + " s");
  out += item("grid time", Signed(q.gridTime, 1) + " s");
  // A day's period, such as "2024-01-31", has 10 characters and a month's, such as "2024-01", has
  // 7. The length is what tells them apart, here and in DaysPage, so the count of events appears
  // for days alone.
  if (row.period.size() == 10) out += item("events", std::to_string(row.events));
  return out + "</dl>";
}

}  // namespace

// Makes text fit for element content and for quoted attribute values. It must be applied exactly
// once: a second pass would turn "&lt;" into "&amp;lt;", which the reader sees as "&lt;". It does
// not percent-encode, so a value placed in a link's query has to consist of plain URL characters
// already, as a date does.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  // Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above, so none is mistaken for one of the five characters below.
  for (char c : text) {
    switch (c) {
      // The input is read once and the output never scanned again, so the ampersands that the
      // other cases write are not escaped in turn: "a<b & c" becomes "a&lt;b &amp; c".
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Needed because the pages put escaped text inside double-quoted attributes such as href, id
      // and data-date; a bare quote would end the value early.
      case '"':
        out += "&quot;";
        break;
      // The numeric form, since the named one is not part of HTML 4.
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The page depends on nothing but the host name; it holds no reading. After loading, the script
// opens /stream for new values, asks /api/events for the last day's events and /api/day for the
// curve's past, and writes them into the elements below by their ids.
std::string LivePage(const std::string& host) {
  // The starting markup must agree with the script's starting state: its view is 900 seconds, so
  // the 15 min button is the pressed one and the heading says the same. data-view holds the span
  // in seconds, or "today" for the time since the viewer's midnight. The stale and note elements
  // start hidden and the script shows them when there is something to say. The list item of class
  // "none" is removed when the first event is added, and the list is then held to 10 entries.
  return Head(host, "Now") +
         "<main id=\"live\">\n"
         "<noscript><p class=\"notice\">The live value, its curve, the state and the events "
         "need JavaScript; the days, their figures, images and CSV (Days) do not.</p></noscript>\n"
         "<section class=\"now\" id=\"now\"><div><span id=\"frequency\">–</span> "
         "<span class=\"unit\">Hz</span></div><div id=\"at\" class=\"small\">no value yet</div>"
         "<div id=\"stale\" class=\"stale\" hidden></div></section>\n"
         "<section><h2>State</h2><p id=\"state\">–</p><p id=\"note\" class=\"small\" hidden></p>"
         "</section>\n"
         "<section class=\"curve\"><h2 id=\"curvetitle\">Last 15 minutes</h2>"
         "<div class=\"views\" role=\"group\" aria-label=\"span\">"
         "<button type=\"button\" data-view=\"900\" aria-pressed=\"true\">15 min</button>"
         "<button type=\"button\" data-view=\"3600\" aria-pressed=\"false\">1 h</button>"
         "<button type=\"button\" data-view=\"86400\" aria-pressed=\"false\">24 h</button>"
         "<button type=\"button\" data-view=\"today\" aria-pressed=\"false\">Today</button></div>"
         "<canvas id=\"curve\" height=\"260\"></canvas>"
         "<p id=\"zone\" class=\"small\"></p></section>\n"
         "<section><h2>Grid time</h2><p><span id=\"deviation\">–</span> "
         "<span id=\"span\" class=\"small\"></span></p></section>\n"
         "<section><h2>Last events</h2><ul id=\"events\"><li class=\"none\">none yet</li></ul>"
         "</section>\n"
         "</main></body></html>\n";
}

// Lists the rows in the order given, days and months mixed as they come; the caller does the
// sorting and the paging. A non-empty older adds a link to the next page at the foot.
std::string DaysPage(const std::string& host, const std::vector<DayListing>& rows,
                     const std::string& older) {
  std::string out = Head(host, "Days") + "<main id=\"days\">\n<h2>Days</h2>\n";
  // This return has to close the document itself, as the one at the end does. No link to older
  // days is written on this path.
  if (rows.empty())
    return out + "<p>No logs in the recorder's folder yet.</p></main></body></html>\n";
  for (const DayListing& row : rows) {
    // Escaped once and then reused in text, ids and links below, so none of those places escapes
    // it again.
    const std::string period = HtmlEscape(row.period);
    // A period that is not 10 characters long is a month: it gets its heading and figures, but no
    // links, since the day page, CSV and image are addressed by a single date.
    if (row.period.size() != 10) {
      out += "<section class=\"month\"><h3>" + period + "</h3>" + Figures(row) + "</section>\n";
      continue;
    }
    // The id gets a "d" before the date, as in "d2024-01-31", and is the target of the "all days"
    // link on the day page, which goes to "/logs#d2024-01-31". Both places must use the same form.
    out += "<section class=\"day\" id=\"d" + period + "\"><h3><a href=\"/day?date=" + period +
           "\">" + period + "</a></h3>" + Figures(row);
    // Failure messages are free text and so are escaped, unlike the figures. They stand beside the
    // figures, so a day can show values and also what went wrong.
    for (const std::string& f : row.failures) out += "<p class=\"error\">" + HtmlEscape(f) + "</p>";
    // Written for each day, with or without figures; only the embedded picture below depends on
    // there being values.
    out += "<p class=\"links\"><a href=\"/day?date=" + period +
           "\">curves and grid time</a> <a href=\"/logs/" + period +
           ".csv\">CSV</a> <a href=\"/logs/" + period + ".png\">image</a></p>";
    // Lazy loading lets the browser fetch a picture as it nears the visible part, so a long list
    // does not ask for all of them at once. The width and height give it the proportions
    // beforehand, which keeps the list from jumping while pictures arrive; the stylesheet still
    // shrinks them on narrow screens.
    if (row.quality)
      out += "<a href=\"/logs/" + period + ".png\"><img src=\"/logs/" + period +
             ".png\" loading=\"lazy\" width=\"1100\" height=\"562\" alt=\"Overview of " + period +
             "\"></a>";
    out += "</section>\n";
  }
  // older goes back to the server as the "before" parameter; an empty one means that this page is
  // the last.
  if (!older.empty())
    out += "<p><a href=\"/logs?before=" + HtmlEscape(older) + "\">older days</a></p>\n";
  return out + "</main></body></html>\n";
}

// Expects the date as yyyy-mm-dd: the script splits it at the hyphens to find the day's limits,
// and the links below use it as a file name. The frame is the same for a day with no values, where
// the script writes a remark into the empty curves.
std::string DayPage(const std::string& host, const std::string& date) {
  // For use in the body. Head gets the raw date instead, as it escapes its title itself and would
  // otherwise do so twice.
  const std::string d = HtmlEscape(date);
  // The script reads data-date, fetches that day's values and draws two curves from the viewer's
  // local midnight to the next, so a day with a clock change is 23 or 25 hours wide. The grid time
  // curve is summed in the browser: each value adds (f - 50) / 50 seconds, so an hour at 50.010 Hz
  // adds 0.0002 s 3600 times, or 0.72 s. The sum starts again at 0 wherever a second is missing.
  return Head(host, date) + "<main id=\"day\" data-date=\"" + d + "\">\n<h2>" + d +
         "</h2>\n<noscript><p class=\"notice\">The curves need JavaScript; the day's "
         "<a href=\"/logs/" +
         d + ".png\">image</a> and <a href=\"/logs/" + d +
         ".csv\">CSV</a> do not.</p></noscript>\n"
         "<section class=\"curve\"><h2>Frequency</h2><canvas id=\"curve\" height=\"260\"></canvas>"
         "</section>\n<section class=\"curve\"><h2>Grid time deviation</h2>"
         "<canvas id=\"gridcurve\" height=\"200\"></canvas><p id=\"zone\" class=\"small\"></p>"
         "</section>\n<p class=\"links\"><a href=\"/logs/" +
         d + ".csv\">CSV</a> <a href=\"/logs/" + d + ".png\">image</a> <a href=\"/logs#d" + d +
         "\">all days</a></p>\n</main></body></html>\n";
}

// Served whole, so the text must not contain the raw string's closing sequence. History is
// requested by the recorder's calendar dates, which need its UTC offset; until a message has told
// that, history() just notes the start, and the next status message sets it off. Series keeps
// times strictly rising, which its binary search relies on; on equal times the value already held
// wins, so streamed seconds keep their least and greatest. Live values are kept for 90000 s, 25
// hours, enough for the 24 h view. Views end at the recorder's clock, through the skew measured on
// each value.
const char* const kScript = R"js('use strict';
// The live page: the newest values from /stream, the history from /api/day, the curve
// drawn here. The day page: the day's frequency and grid time curves.
(function () {
  const byId = (id) => document.getElementById(id);
  const pad = (n) => String(n).padStart(2, '0');
  // A moment (unix seconds) in the viewer's local time.
  const clock = (t) => { const d = new Date(t * 1000); return pad(d.getHours()) + ':' + pad(d.getMinutes()) + ':' + pad(d.getSeconds()); };
  const hhmm = (t) => { const d = new Date(t * 1000); return pad(d.getHours()) + ':' + pad(d.getMinutes()); };
  const day = (t) => { const d = new Date(t * 1000); return pad(d.getDate()) + '.' + pad(d.getMonth() + 1) + '.' + d.getFullYear(); };
  const unix = (iso) => Date.parse(iso) / 1000;
  // The JSON at `address`; null when the recorder cannot be reached or refuses (the
  // page says so from the stream's state).
  async function json(address) {
    try {
      const answer = await fetch(address);
      return answer.ok ? await answer.json() : null;
    } catch (e) {
      return null;
    }
  }
  const signed = (x, digits) => (x > 0 ? '+' : x < 0 ? '−' : '±') + Math.abs(x).toFixed(digits);
  function zoneText(what) {
    const name = Intl.DateTimeFormat().resolvedOptions().timeZone || 'local time';
    const off = -new Date().getTimezoneOffset();
    return what + ' in ' + name + ' (UTC' + (off < 0 ? '−' : '+') + pad(Math.floor(Math.abs(off) / 60)) + ':' + pad(Math.abs(off) % 60) + ')';
  }

  // Values in time order: t (unix seconds), f (Hz), lo and hi (the second's least and greatest).
  class Series {
    constructor() { this.t = []; this.f = []; this.lo = []; this.hi = []; }
    get length() { return this.t.length; }
    add(t, f, lo, hi) {
      const n = this.t.length;
      if (n && this.t[n - 1] >= t) { this.merge([[t, f, lo, hi]]); return; }
      this.t.push(t); this.f.push(f); this.lo.push(lo); this.hi.push(hi);
    }
    // Values from elsewhere (each [t, f, lo, hi]); a second held already keeps its value.
    merge(rows) {
      const t = [], f = [], lo = [], hi = [];
      let i = 0, j = 0;
      while (i < this.t.length || j < rows.length) {
        if (j >= rows.length || (i < this.t.length && this.t[i] <= rows[j][0])) {
          if (j < rows.length && this.t[i] === rows[j][0]) j++;
          t.push(this.t[i]); f.push(this.f[i]); lo.push(this.lo[i]); hi.push(this.hi[i]); i++;
        } else {
          const r = rows[j++];
          t.push(r[0]); f.push(r[1]); lo.push(r[2]); hi.push(r[3]);
        }
      }
      this.t = t; this.f = f; this.lo = lo; this.hi = hi;
    }
    first(from) { let a = 0, b = this.t.length; while (a < b) { const m = (a + b) >> 1; if (this.t[m] < from) a = m + 1; else b = m; } return a; }
    dropBefore(from) {
      const k = this.first(from);
      if (k > 0) { this.t.splice(0, k); this.f.splice(0, k); this.lo.splice(0, k); this.hi.splice(0, k); }
    }
  }

  function colours() {
    const s = getComputedStyle(document.body);
    const v = (name) => s.getPropertyValue(name).trim();
    return { fg: v('--fg'), muted: v('--muted'), grid: v('--grid'), band: v('--band'), outer: v('--outer'), line: v('--line') };
  }
  function niceStep(span, count, steps) {
    for (const s of steps) if (span / s <= count) return s;
    return steps[steps.length - 1];
  }
  const timeSteps = [60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400];

  // Draws values of `series` (or `points`: [t, y] for a line of another unit) from t0 to t1.
  // opts: {unit, bands, decimals, min span}
  function draw(canvas, series, t0, t1, opts) {
    const ratio = window.devicePixelRatio || 1;
    const cssW = canvas.clientWidth, cssH = canvas.clientHeight;
    if (!cssW || !cssH) return;
    if (canvas.width !== Math.round(cssW * ratio)) canvas.width = Math.round(cssW * ratio);
    if (canvas.height !== Math.round(cssH * ratio)) canvas.height = Math.round(cssH * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, cssW, cssH);
    const c = colours();
    const font = 12;
    g.font = font + 'px system-ui, sans-serif';
    const left = 52, right = 8, top = 8, bottom = 22;
    const w = cssW - left - right, h = cssH - top - bottom;
    // The columns' least, greatest and last value.
    const from = series.first(t0), to = series.first(t1 + 1);
    const lo = new Float64Array(w).fill(Infinity), hi = new Float64Array(w).fill(-Infinity);
    const last = new Float64Array(w).fill(NaN), lastT = new Float64Array(w).fill(NaN);
    let ymin = opts.center - opts.minHalf, ymax = opts.center + opts.minHalf;
    for (let k = from; k < to; k++) {
      const x = Math.min(w - 1, Math.floor((series.t[k] - t0) / (t1 - t0) * w));
      if (x < 0) continue;
      lo[x] = Math.min(lo[x], series.lo[k]); hi[x] = Math.max(hi[x], series.hi[k]);
      last[x] = series.f[k]; lastT[x] = series.t[k];
      ymin = Math.min(ymin, series.lo[k]); ymax = Math.max(ymax, series.hi[k]);
    }
    const margin = (ymax - ymin) * 0.05;
    ymin -= margin; ymax += margin;
    const y = (v) => top + (ymax - v) / (ymax - ymin) * h;
    // Bands and their lines.
    for (const [half, colour] of opts.bands) {
      const a = y(opts.center + half), b = y(opts.center - half);
      if (colour.fill) { g.fillStyle = c.band; g.fillRect(left, Math.max(top, a), w, Math.min(top + h, b) - Math.max(top, a)); }
      g.strokeStyle = colour.fill ? c.grid : c.outer; g.lineWidth = 1;
      for (const v of [a, b]) if (v > top && v < top + h) { g.beginPath(); g.moveTo(left, Math.round(v) + 0.5); g.lineTo(left + w, Math.round(v) + 0.5); g.stroke(); }
    }
    // The value axis.
    const step = niceStep(ymax - ymin, Math.max(2, Math.floor(h / 40)), opts.steps);
    g.fillStyle = c.muted; g.textAlign = 'right'; g.textBaseline = 'middle';
    g.strokeStyle = c.grid;
    for (let v = Math.ceil(ymin / step) * step; v <= ymax; v += step) {
      const yy = Math.round(y(v)) + 0.5;
      g.beginPath(); g.moveTo(left - 4, yy); g.lineTo(left, yy); g.stroke();
      g.fillText(v.toFixed(opts.decimals(step)), left - 6, yy);
    }
    // The time axis, on the viewer's local hours and minutes.
    const tstep = niceStep(t1 - t0, Math.max(2, Math.floor(w / 70)), timeSteps);
    const offset = -new Date(t0 * 1000).getTimezoneOffset() * 60;
    g.textAlign = 'center'; g.textBaseline = 'top';
    for (let t = Math.ceil((t0 + offset) / tstep) * tstep - offset; t <= t1; t += tstep) {
      const x = Math.round(left + (t - t0) / (t1 - t0) * w) + 0.5;
      g.beginPath(); g.moveTo(x, top); g.lineTo(x, top + h + 4); g.stroke();
      if (x + g.measureText('00:00').width / 2 <= cssW) g.fillText(hhmm(t), x, top + h + 6);
    }
    g.strokeStyle = c.muted; g.strokeRect(left + 0.5, top + 0.5, w - 1, h - 1);
    // The values: a line through each column's last value, and the column's range where
    // it holds more than one; no line across a gap of more than a few seconds.
    g.strokeStyle = c.line; g.lineWidth = 1.5; g.beginPath();
    let drawing = false, prevT = -Infinity;
    const gap = Math.max(5, (t1 - t0) / w * 2);
    for (let x = 0; x < w; x++) {
      if (isNaN(last[x])) continue;
      const px = left + x + 0.5;
      if (drawing && lastT[x] - prevT <= gap) g.lineTo(px, y(last[x])); else g.moveTo(px, y(last[x]));
      if (hi[x] - lo[x] > (ymax - ymin) / h) { g.moveTo(px, y(hi[x])); g.lineTo(px, y(lo[x])); g.moveTo(px, y(last[x])); }
      drawing = true; prevT = lastT[x];
    }
    g.stroke();
    canvas.dataset.points = String(to - from);
    canvas.dataset.from = to > from ? String(series.t[from]) : '';
    canvas.dataset.to = to > from ? String(series.t[to - 1]) : '';
    if (to === from) { g.fillStyle = c.muted; g.textAlign = 'center'; g.textBaseline = 'middle'; g.fillText('no values in this span', left + w / 2, top + h / 2); }
  }
  const hzAxis = { center: 50, minHalf: 0.05, bands: [[0.02, { fill: true }], [0.2, {}]], steps: [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5], decimals: (s) => (s < 0.1 ? 2 : 1) };

  if (byId('live')) live();
  if (byId('day')) dayPage();

  function live() {
    const series = new Series();
    const shown = new Set();
    const state = { offset: null, view: 900, complete: Infinity, historyFrom: null, lastArrival: 0, lastT: null, device: true, connected: true, lostAt: 0, skew: 0 };
    byId('zone').textContent = zoneText('Hz; times');

    const recorderDate = (t) => new Date((t + state.offset * 60) * 1000).toISOString().slice(0, 10);
    const now = () => Date.now() / 1000 + state.skew;
    function windowOf(view) {
      const end = now() + 1;
      if (view === 'today') { const d = new Date(); d.setHours(0, 0, 0, 0); return [d.getTime() / 1000, end]; }
      return [end - view, end];
    }
    function offsetOf(iso) {
      const m = /([+-])(\d\d):(\d\d)$/.exec(iso);
      return m ? (m[1] === '-' ? -1 : 1) * (parseInt(m[2], 10) * 60 + parseInt(m[3], 10)) : 0;
    }
    // The values from `from` on, day by day of the recorder's calendar.
    async function history(from) {
      if (state.offset === null) {  // once the stream's first message has told it
        state.historyFrom = Math.min(state.historyFrom === null ? Infinity : state.historyFrom, from);
        return;
      }
      const dates = [];
      for (let t = from; ; t += 86400) {
        const d = recorderDate(Math.min(t, now()));
        if (!dates.includes(d)) dates.push(d);
        if (t >= now()) break;
      }
      const since = new Date(Math.floor(from) * 1000).toISOString();
      for (const d of dates) {
        const body = await json('/api/day?date=' + d + '&since=' + encodeURIComponent(since));
        if (body) series.merge(body.values.map((v) => [v[0], v[1], v[1], v[1]]));
      }
      redraw();
    }
    // The history a view needs that the page has not yet.
    function need(view) {
      const [t0] = windowOf(view);
      if (t0 < state.complete) { state.complete = t0; history(t0); }
    }
    function redraw() {
      const [t0, t1] = windowOf(state.view);
      draw(byId('curve'), series, t0, t1, hzAxis);
    }
    for (const b of document.querySelectorAll('[data-view]')) {
      b.addEventListener('click', () => {
        const v = b.dataset.view === 'today' ? 'today' : parseInt(b.dataset.view, 10);
        state.view = v;
        for (const o of document.querySelectorAll('[data-view]')) o.setAttribute('aria-pressed', String(o === b));
        byId('curvetitle').textContent = v === 'today' ? 'Today' : v === 86400 ? 'Last 24 hours' : v === 3600 ? 'Last hour' : 'Last 15 minutes';
        redraw();
        need(v);
      });
    }
    window.addEventListener('resize', redraw);

    // Stale: no value for 3 s, the device away, or no recorder: the number greys and says since when.
    function staleness() {
      let text = '';
      if (!state.connected) text = 'no connection to the recorder since ' + clock(state.lostAt);
      else if (!state.device) text = 'device away since ' + clock(state.deviceSince);
      else if (state.lastT !== null && performance.now() - state.lastArrival > 3000) text = 'no value since ' + clock(state.lastT);
      const box = byId('now');
      box.classList.toggle('old', text !== '');
      byId('stale').hidden = text === '';
      byId('stale').textContent = text;
    }
    setInterval(() => { staleness(); redraw(); }, 1000);

    function eventText(e) {
      const t = unix(e.start);
      return day(t) + ' ' + clock(t) + ' ' + e.direction + ' ' +
        e.f_start_hz.toFixed(3) + ' → ' + e.extreme_hz.toFixed(3) + ' Hz (' +
        signed(e.delta_mhz, 1) + ' mHz, up to ' + e.max_rocof_hz_s.toFixed(3) + ' Hz/s)';
    }
    function addEvent(e) {
      if (shown.has(e.start)) return;
      shown.add(e.start);
      const list = byId('events');
      const none = list.querySelector('.none');
      if (none) none.remove();
      const item = document.createElement('li');
      item.textContent = eventText(e);
      list.insertBefore(item, list.firstChild);
      while (list.children.length > 10) list.lastChild.remove();
    }

    // The events of the last day from the folder, the newer ones from the stream.
    async function pastEvents() {
      const since = new Date(Date.now() - 86400000).toISOString();
      const body = await json('/api/events?since=' + encodeURIComponent(since));
      if (body) for (const e of body.events) addEvent(e);
    }
    pastEvents();

    const source = new EventSource('/stream');
    source.addEventListener('open', () => {
      state.connected = true;
      // The view's span (again after the page was away from the recorder: what came
      // meanwhile, and what a failed fetch missed), once the stream's first message has
      // told the recorder's zone.
      const from = windowOf(state.view)[0];
      state.historyFrom = Math.min(state.historyFrom === null ? Infinity : state.historyFrom, from);
      state.complete = Math.min(state.complete, from);
      staleness();
    });
    source.addEventListener('frequency', (m) => {
      const v = JSON.parse(m.data);
      if (v.frequency_hz === null) return;
      const t = Math.floor(unix(v.time));
      state.offset = offsetOf(v.time);
      state.skew = unix(v.time) - Date.now() / 1000;
      state.lastT = t;
      state.lastArrival = performance.now();
      byId('frequency').textContent = v.frequency_hz.toFixed(3);
      byId('at').textContent = day(t) + ' ' + clock(t);
      const lo = v.least_hz === undefined ? v.frequency_hz : v.least_hz;
      const hi = v.greatest_hz === undefined ? v.frequency_hz : v.greatest_hz;
      series.add(t, v.frequency_hz, lo, hi);
      series.dropBefore(now() - 90000);
      staleness();
      redraw();
    });
    source.addEventListener('status', (m) => {
      const s = JSON.parse(m.data);
      if (state.offset === null) state.offset = offsetOf(s.since);
      if (state.historyFrom !== null) { history(state.historyFrom); state.historyFrom = null; }
      byId('state').textContent = s.text;
      state.device = s.status === 'recording';
      state.deviceSince = unix(s.since);
      staleness();
    });
    source.addEventListener('note', (m) => {
      const n = JSON.parse(m.data);
      byId('note').hidden = false;
      byId('note').textContent = clock(unix(n.time)) + ' ' + n.text;
    });
    source.addEventListener('gridtime', (m) => {
      const g = JSON.parse(m.data);
      byId('deviation').textContent = signed(g.deviation_s, 3) + ' s';
      byId('span').textContent = 'since ' + day(unix(g.span_start)) + ' ' + clock(unix(g.span_start));
    });
    source.addEventListener('event', (m) => addEvent(JSON.parse(m.data)));
    source.addEventListener('error', () => {
      if (source.readyState !== EventSource.OPEN && state.connected) {
        state.connected = false;
        state.lostAt = Date.now() / 1000;
        byId('state').textContent = 'no connection to the recorder';
      }
      staleness();
    });
  }

  // A day: its values, and the grid time they make (each span from 0 at its first value).
  async function dayPage() {
    const date = byId('day').dataset.date;
    byId('zone').textContent = zoneText('Times');
    const body = await json('/api/day?date=' + date);
    if (!body) return;
    const series = new Series(), grid = new Series();
    let deviation = 0, prev = null;
    for (const [t, f] of body.values) {
      series.add(t, f, f, f);
      if (prev === null || t !== prev + 1) deviation = 0;
      deviation += (f - 50) / 50;
      grid.add(t, deviation, deviation, deviation);
      prev = t;
    }
    const [y, m, d] = date.split('-').map((x) => parseInt(x, 10));
    const t0 = new Date(y, m - 1, d).getTime() / 1000, t1 = new Date(y, m - 1, d + 1).getTime() / 1000;
    const gridAxis = { center: 0, minHalf: 1, bands: [], steps: [0.5, 1, 2, 5, 10, 20, 30, 60, 120], decimals: (s) => (s < 1 ? 1 : 0) };
    const redraw = () => { draw(byId('curve'), series, t0, t1, hzAxis); draw(byId('gridcurve'), grid, t0, t1, gridAxis); };
    redraw();
    window.addEventListener('resize', redraw);
  }
})();
)js";

// The script reads --fg, --muted, --grid, --band, --outer and --line to colour the canvas, so
// renaming one means changing both. It also takes each canvas's size from the layout, so the
// heights here, 260px and 200px for #gridcurve, decide the drawing and override the height
// attributes in the markup. The dark scheme redefines the variables and inverts the pictures,
// turning their hues back by 180 degrees so that colours stay recognisable. The class "old" is set
// by the script when values stop coming and greys the number.
const char* const kStyle = R"css(* { box-sizing: border-box; }
:root { --fg: #222; --muted: #666; --bg: #fafafa; --card: #fff; --rule: #ddd; --grid: #d4d4d4;
  --band: rgba(40, 140, 60, 0.12); --outer: #c0392b; --line: #1f5fbf; --link: #0b57d0; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e6e6e6; --muted: #a0a0a0; --bg: #121212; --card: #1d1d1d; --rule: #333; --grid: #3a3a3a;
    --band: rgba(80, 200, 110, 0.16); --outer: #ff7b6b; --line: #7fb2ff; --link: #8ab4f8; }
  img { filter: invert(0.88) hue-rotate(180deg); }
}
body { margin: 0; font-family: system-ui, sans-serif; color: var(--fg); background: var(--bg); }
a { color: var(--link); }
header { display: flex; flex-wrap: wrap; align-items: baseline; justify-content: space-between;
  padding: 0.5rem 1rem; background: var(--card); border-bottom: 1px solid var(--rule); }
header h1 { margin: 0; font-size: 1.3rem; }
header h1 span { font-weight: normal; color: var(--muted); font-size: 1rem; }
nav a { margin-left: 1rem; }
main { padding: 0 1rem 1rem; max-width: 1160px; margin: 0 auto; }
section { margin: 1rem 0; }
h2 { font-size: 1rem; margin: 0 0 0.3rem; color: var(--muted); }
h3 { font-size: 1.1rem; margin: 0 0 0.4rem; }
p { margin: 0; }
.now { font-size: 3.5rem; font-weight: bold; font-variant-numeric: tabular-nums; }
.now .unit { font-size: 1.5rem; color: var(--muted); }
.now.old #frequency { color: var(--muted); opacity: 0.55; }
.stale { font-size: 1rem; font-weight: bold; color: var(--outer); }
.small { font-size: 0.9rem; font-weight: normal; color: var(--muted); }
.notice { padding: 0.5rem; border: 1px solid var(--rule); background: var(--card); }
#deviation { font-size: 1.5rem; font-variant-numeric: tabular-nums; }
ul { margin: 0; padding-left: 1.2rem; }
canvas { display: block; width: 100%; height: 260px; background: var(--card); border: 1px solid var(--rule); }
#gridcurve { height: 200px; }
.views { display: flex; gap: 0.4rem; margin-bottom: 0.4rem; }
.views button { font: inherit; padding: 0.35rem 0.8rem; border: 1px solid var(--rule); border-radius: 4px;
  background: var(--card); color: var(--fg); }
.views button[aria-pressed="true"] { background: var(--line); color: var(--card); border-color: var(--line); }
img { max-width: 100%; height: auto; border: 1px solid var(--rule); background: #fff; }
.day, .month { padding: 0.6rem; background: var(--card); border: 1px solid var(--rule); }
.month { background: transparent; }
.figures { display: flex; flex-wrap: wrap; gap: 0.3rem 1.2rem; margin: 0 0 0.4rem;
  font-variant-numeric: tabular-nums; }
.figures dt { font-size: 0.8rem; color: var(--muted); }
.figures dd { margin: 0; font-size: 1.05rem; }
.links a { margin-right: 1rem; }
.error { color: var(--outer); text-align: left; }
)css";

}  // namespace web
