/*
 * Builds the HTML of the two pages as strings and holds the script and style they load. LivePage
 * and LogsPage both start with Head, which leaves the body open for them to close. Host names, log
 * names and table cells go through HtmlEscape on their way into the markup. The live page is only
 * a frame with placeholders: kScript finds its elements by id and fills them from the stream,
 * while the logs page is complete as sent.
 */
#include "tools/web/pages.h"

namespace web {

namespace {

// Title and host are joined before escaping, so neither can close the title element. The script is
// deferred and so runs once the whole body has been parsed, which it needs to find its elements.
std::string Head(const std::string& host, const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         HtmlEscape(title + " – Tavrolin " + host) +
         "</title><link rel=\"icon\" href=\"/icon.svg\" type=\"image/svg+xml\">"
         "<link rel=\"stylesheet\" href=\"/style.css\">"
         "<script src=\"/app.js\" defer></script></head>\n<body><header><h1>Tavrolin <span>" +
         HtmlEscape(host) +
         "</span></h1><nav><a href=\"/\">Now</a> <a href=\"/logs\">Logs</a></nav></header>\n";
}

// A row with an error becomes one cell across all its columns, so the columns after it stay in
// line. Otherwise exactly `columns` cells come out: missing ones are empty and surplus ones are
// dropped.
std::string Cells(const TableRow& row, size_t columns, const char* tag) {
  std::string out;
  if (!row.error.empty())
    return "<" + std::string(tag) + " colspan=\"" + std::to_string(columns) +
           "\" class=\"error\">" + HtmlEscape(row.error) + "</" + tag + ">";
  for (size_t c = 0; c < columns; ++c)
    out += "<" + std::string(tag) + ">" + (c < row.cells.size() ? HtmlEscape(row.cells[c]) : "") +
           "</" + tag + ">";
  return out;
}

}  // namespace

// One pass over the input, so the "&" of an escape just written is not escaped again. Bytes of
// UTF-8 characters beyond ASCII fall to the default and pass unchanged.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Cuts four characters without looking at them, so it expects a name that ends in ".txt":
// "NetzLog_20240315_140327.txt" gives "NetzLog_20240315_140327". A name of four characters or
// fewer comes back whole.
std::string LogBase(const std::string& name) {
  return name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

// The ids are the contract with kScript, and "live" on main is what makes the script run at all;
// rename them in both places. The dashes and "none yet" show until the first messages arrive. The
// "none" item is removed by the script with the first event.
std::string LivePage(const std::string& host) {
  return Head(host, "Now") +
         "<main id=\"live\">\n"
         "<section class=\"now\"><div><span id=\"frequency\">–</span> <span class=\"unit\">Hz"
         "</span></div><div id=\"at\" class=\"small\">no value yet</div></section>\n"
         "<section><h2>State</h2><p id=\"state\">–</p></section>\n"
         "<section><h2>Grid time</h2><p><span id=\"deviation\">–</span> "
         "<span id=\"span\" class=\"small\"></span></p></section>\n"
         "<section><h2>Last events</h2><ul id=\"events\"><li class=\"none\">none yet</li></ul>"
         "</section>\n"
         "<section class=\"chart\"><h2>Today</h2><img id=\"chart\" src=\"/chart.png\" "
         "alt=\"Today's chart\" width=\"1100\" height=\"562\"><p id=\"nochart\" class=\"small\" "
         "hidden>No chart yet: no log is being written.</p></section>\n"
         "</main></body></html>\n";
}

std::string LogsPage(const std::string& host, const std::vector<LogListing>& logs) {
  std::vector<std::string> header, quality;
  for (const LogListing& log : logs) {
    // A log that failed may have no header, so the first header found in the list serves the whole
    // table.
    if (header.empty()) header = log.stats.header;
    if (quality.empty()) quality = log.quality.header;
  }
  std::string out = Head(host, "Logs") + "<main id=\"logs\">\n<h2>Logs</h2>\n";
  if (logs.empty())
    return out + "<p>No logs in the recorder's folder yet.</p></main></body></html>\n";
  out += "<div class=\"table\"><table><thead><tr><th>log</th><th>image</th><th>CSV</th>";
  // Column 0 is left out, as the rows below drop their first cell; the two must stay in step or
  // the values shift under the wrong headings.
  for (size_t c = 1; c < header.size(); ++c) out += "<th>" + HtmlEscape(header[c]) + "</th>";
  for (size_t c = 1; c < quality.size(); ++c) out += "<th>" + HtmlEscape(quality[c]) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const LogListing& log : logs) {
    const std::string base = HtmlEscape(LogBase(log.name));
    out += "<tr><td>" + HtmlEscape(log.name) + "</td><td><a href=\"/logs/" + base +
           ".png\">image</a></td><td><a href=\"/logs/" + base + ".csv\">CSV</a></td>";
    // Copied because the listing is const and the first cell is to be removed.
    TableRow stats = log.stats;
    if (!stats.cells.empty()) stats.cells.erase(stats.cells.begin());  // the file, shown first
    // With no header at all, size() - 1 would wrap to a huge number; one column is then enough for
    // the error.
    out += Cells(stats, header.empty() ? 1 : header.size() - 1, "td");
    // With no quality header in the list the cells are left out, just as the heading loop added
    // none. If only some logs have quality, the others get empty cells.
    if (quality.size() > 1) {
      TableRow row = log.quality;
      if (!row.cells.empty()) row.cells.erase(row.cells.begin());  // the period: the log's day
      out += Cells(row, quality.size() - 1, "td");
    }
    out += "</tr>\n";
  }
  return out + "</tbody></table></div>\n</main></body></html>\n";
}

// The header's extern declaration gives this const external linkage. The text ends at the first
// )js", which must not occur inside it. Times are cut by position: "2024-03-15T14:03:27" shows as
// 15.03.2024 14:03:27. EventSource reconnects by itself, and events may then come again; `shown`
// drops a start already seen, even one that has left the list of ten. Values are set through
// textContent, so they are never read as markup. The changing "at" makes each chart address new,
// so the browser loads it again.
const char* const kScript = R"js('use strict';
// The live page: values from /stream, the chart reloaded every 10 s.
(function () {
  const byId = (id) => document.getElementById(id);
  if (!byId('live')) return;
  const clock = (iso) => (iso ? iso.substr(11, 8) : '');
  const day = (iso) => (iso ? iso.substr(8, 2) + '.' + iso.substr(5, 2) + '.' + iso.substr(0, 4) : '');
  const signed = (x, digits) => (x > 0 ? '+' : x < 0 ? '−' : '±') + Math.abs(x).toFixed(digits);
  const shown = new Set();

  function eventText(e) {
    return day(e.start) + ' ' + clock(e.start) + ' ' + e.direction + ' ' +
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

  const source = new EventSource('/stream');
  source.addEventListener('frequency', (m) => {
    const v = JSON.parse(m.data);
    byId('frequency').textContent = v.frequency_hz === null ? '–' : v.frequency_hz.toFixed(3);
    byId('at').textContent = day(v.time) + ' ' + clock(v.time);
  });
  source.addEventListener('status', (m) => {
    byId('state').textContent = JSON.parse(m.data).text;
  });
  source.addEventListener('gridtime', (m) => {
    const g = JSON.parse(m.data);
    byId('deviation').textContent = signed(g.deviation_s, 3) + ' s';
    byId('span').textContent = 'since ' + day(g.span_start) + ' ' + clock(g.span_start);
  });
  source.addEventListener('event', (m) => addEvent(JSON.parse(m.data)));
  source.addEventListener('error', () => {
    if (source.readyState !== EventSource.OPEN) byId('state').textContent = 'no connection to the recorder';
  });

  const chart = byId('chart');
  chart.addEventListener('error', () => { chart.hidden = true; byId('nochart').hidden = false; });
  chart.addEventListener('load', () => { chart.hidden = false; byId('nochart').hidden = true; });
  setInterval(() => { chart.src = '/chart.png?at=' + Date.now(); }, 10000);
})();
)js";

// The selectors depend on the ids and classes written above: "error" comes from Cells, and as a
// class it outranks the right alignment of td. Digits of equal width keep a changing frequency
// from jumping about. A wide logs table scrolls within its own box and not with the page.
const char* const kStyle = R"css(* { box-sizing: border-box; }
body { margin: 0; font-family: system-ui, sans-serif; color: #222; background: #fafafa; }
header { display: flex; flex-wrap: wrap; align-items: baseline; justify-content: space-between;
  padding: 0.5rem 1rem; background: #fff; border-bottom: 1px solid #ddd; }
header h1 { margin: 0; font-size: 1.3rem; }
header h1 span { font-weight: normal; color: #666; font-size: 1rem; }
nav a { margin-left: 1rem; }
main { padding: 0 1rem 1rem; max-width: 1160px; margin: 0 auto; }
section { margin: 1rem 0; }
h2 { font-size: 1rem; margin: 0 0 0.3rem; color: #555; }
p { margin: 0; }
.now { font-size: 3.5rem; font-weight: bold; font-variant-numeric: tabular-nums; }
.now .unit { font-size: 1.5rem; color: #666; }
.small { font-size: 0.9rem; font-weight: normal; color: #666; }
#deviation { font-size: 1.5rem; font-variant-numeric: tabular-nums; }
ul { margin: 0; padding-left: 1.2rem; }
img { max-width: 100%; height: auto; border: 1px solid #ddd; background: #fff; }
.table { overflow-x: auto; }
table { border-collapse: collapse; font-size: 0.85rem; font-variant-numeric: tabular-nums; }
th, td { padding: 0.2rem 0.5rem; border-bottom: 1px solid #ddd; text-align: right; white-space: nowrap; }
th:first-child, td:first-child { text-align: left; }
.error { color: #a00; text-align: left; }
)css";

}  // namespace web
