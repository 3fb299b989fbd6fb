/*
 * Holds the status page as one constant string: markup, styles and the script that fills it in the
 * browser. The script asks /overview for the printers and the last 20 tasks, then asks for the
 * paper of each printer in turn, and repeats this every 2 seconds. A paper request that is not
 * answered with success just leaves that printer without a roll. Another failure during a refresh
 * lands in the catch block and shows in the error line, which the next refresh that succeeds
 * clears.
 */
#include "page.h"

namespace fptr::serve {

// The script depends on field names that Service::Overview writes, such as queueDepth,
// printerState, lastError and finishedMs; renaming one there leaves a gap here without an error. A
// task's outcome is also used as the CSS class of its cell, so the class names in the style block
// must match the outcome texts, for example not-printed. The raw string ends at its page
// delimiter, so that closing sequence must not occur in the page.
const std::string& PageHtml() {
  // Every value from the service goes into the page as text (textContent), never as markup.
  static const std::string kPage = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>fptr serve</title>
<style>
body { font-family: sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; }
.printers { display: flex; flex-wrap: wrap; gap: 1em; }
.printer { border: 1px solid #bbb; border-radius: 6px; padding: 0.8em 1em; min-width: 18em; }
.printer h2 { font-size: 1.1em; margin: 0 0 0.4em 0; }
.online { color: #070; } .offline { color: #a00; }
table { border-collapse: collapse; margin-top: 1em; }
td, th { border-bottom: 1px solid #ddd; padding: 0.25em 0.8em; text-align: left; font-size: 0.9em; }
.printed, .done { color: #070; } .not-printed, .failed, .refused { color: #a00; } .uncertain { color: #b60; }
#rolls { margin-top: 1.5em; }
pre.paper { background: #fbfbf4; border: 1px dashed #aaa; padding: 0.5em; max-height: 28em; overflow: auto;
            font-size: 0.8em; width: 34em; }
</style>
</head>
<body>
<h1>fptr serve</h1>
<div id="printers" class="printers"></div>
<h2>Last tasks</h2>
<table id="tasks"><thead><tr><th>finished</th><th>printer</th><th>task</th><th>kind</th><th>sale</th>
<th>receipt</th><th>outcome</th></tr></thead><tbody></tbody></table>
<div id="rolls" class="printers"></div>
<p id="error"></p>
<script>
"use strict";
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = String(text);
  return e;
}
function line(box, label, value) {
  const p = el("div");
  p.appendChild(el("b", "", label + ": "));
  p.appendChild(el("span", "", value));
  box.appendChild(p);
}
async function paper(id) {
  const r = await fetch("/printers/" + encodeURIComponent(id) + "/paper");
  return r.ok ? r.text() : null;
}
async function refresh() {
  try {
    const r = await fetch("/overview?last=20");
    const o = await r.json();
    const box = document.getElementById("printers");
    box.replaceChildren();
    const rolls = document.getElementById("rolls");
    const rollBoxes = [];
    for (const id of Object.keys(o.printers)) {
      const p = o.printers[id];
      const b = el("div", "printer");
      b.dataset.printer = id;
      b.appendChild(el("h2", "", id));
      line(b, "state", p.online ? "online" : "offline");
      b.lastChild.lastChild.className = p.online ? "online" : "offline";
      if (p.info) line(b, "serial number", p.info.serialNumber);
      if (p.printerState) line(b, "printer", p.printerState);
      if (p.paper) line(b, "paper", p.paper);
      if (p.coverOpen) line(b, "cover", "open");
      line(b, "queue", p.queueDepth + (p.running ? " (printing)" : ""));
      if (p.lastError) line(b, "last error", p.lastError);
      box.appendChild(b);
      const text = await paper(id);
      if (text !== null) {
        const roll = el("div", "printer");
        roll.appendChild(el("h2", "", "Paper of " + id));
        const pre = el("pre", "paper", text);
        pre.dataset.printer = id;
        roll.appendChild(pre);
        rollBoxes.push(roll);
      }
    }
    rolls.replaceChildren(...rollBoxes);
    for (const pre of rolls.querySelectorAll("pre")) pre.scrollTop = pre.scrollHeight;
    const body = document.querySelector("#tasks tbody");
    body.replaceChildren();
    for (const t of o.tasks) {
      const tr = el("tr");
      tr.dataset.task = t.taskId;
      tr.appendChild(el("td", "", t.finishedMs ? new Date(t.finishedMs).toLocaleString() : ""));
      tr.appendChild(el("td", "", t.printer));
      tr.appendChild(el("td", "", t.taskId));
      tr.appendChild(el("td", "", t.kind));
      tr.appendChild(el("td", "sale", t.uniqueSaleNumber || ""));
      tr.appendChild(el("td", "", t.receiptNumber || ""));
      tr.appendChild(el("td", t.outcome, t.outcome));
      body.appendChild(tr);
    }
    document.getElementById("error").textContent = "";
    document.body.dataset.loaded = "1";
  } catch (e) {
    document.getElementById("error").textContent = "the service does not answer: " + e;
  }
}
refresh();
setInterval(refresh, 2000);
</script>
</body>
</html>
)page";
  // The string is built on the first call and lives until the process ends, so callers may keep
  // the reference.
  return kPage;
}

}  // namespace fptr::serve
