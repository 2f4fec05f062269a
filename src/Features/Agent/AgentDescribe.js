/* global agentElement, agentSubmits, nonEditableText */
/* exported agentDescribe */

/** What a click on an element of the last observation would press, as JSON, or the status word of its absence. */
function agentDescribe(ref) {
    const { element, status } = agentElement(ref);
    if (!element) return status;
    const tag = element.tagName.toLowerCase();
    const type = (element.getAttribute("type") || "").toLowerCase();
    const parts = [nonEditableText(element), element.getAttribute("aria-label") || ""];
    if (tag === "input" && (type === "submit" || type === "button")) parts.push(element.getAttribute("value") || "");
    parts.push(element.getAttribute("title") || "");
    const text = parts.join(" ").replace(/\s+/g, " ").trim().slice(0, 120);
    const submits = tag !== "form" && agentSubmits(element);
    const href = typeof element.href === "string" ? element.href : "";
    // Where pressing the element, or Enter in it, sends its form.
    const form = element.form || element.closest("form");
    const formAction = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, "action").get;
    const sends = element.hasAttribute("formaction") ? element.formAction : form ? formAction.call(form) : "";
    return JSON.stringify({ tag, text, submits, href, sends });
}
