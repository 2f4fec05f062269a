// What the agent's page scripts share: which elements a person can see, what an element says, which fields must
// never be typed into and which controls submit a form. The same tests serve every script, so that what the
// observation promises the element scripts keep.
/* global nonEditableText */
/* exported agentRefStore, agentIsVisible, agentLabel, agentIsSensitive, agentSubmits, agentElement */

const agentRefStore = "__veltroseAgentRefs";

const agentCollapse = (text) => String(text ?? "").replace(/\s+/g, " ").trim();

function agentIsVisible(element) {
    const style = getComputedStyle(element);
    if (style.display === "none" || style.visibility === "hidden") return false;
    const opacity = style.opacity === "" ? 1 : Number(style.opacity);
    if (opacity < 0.05) return false;
    const box = element.getBoundingClientRect();
    if (box.width < 2 || box.height < 2) return false;
    return box.bottom > 0 && box.top < window.innerHeight && box.right > 0 && box.left < window.innerWidth;
}

function agentLabel(element) {
    const labelText = element.labels && element.labels.length > 0 ? nonEditableText(element.labels[0]) : "";
    const candidates = [
        element.getAttribute("aria-label"),
        labelText,
        element.getAttribute("placeholder"),
        element.getAttribute("title"),
        element.getAttribute("alt"),
        element.getAttribute("name"),
    ];
    for (const candidate of candidates) {
        const text = agentCollapse(candidate);
        if (text) return text;
    }
    return "";
}

const agentSensitivePattern =
    /password|hidden|cc-|card|ssn|social|cvv|cvc|\bpin\b|iban|routing|account|medical|otp|passcode/i;

const agentText = (value) => (typeof value === "string" ? value : "");

/** A field whose type, name, id or label speaks of secrets: it is never typed into. */
function agentIsSensitive(element) {
    const type = agentText(element.getAttribute("type")).toLowerCase();
    const text = [type, agentText(element.name), agentText(element.id), agentLabel(element)].join(" ");
    return agentSensitivePattern.test(text);
}

/** A control that submits a form when it is pressed, or the form itself. */
function agentSubmits(element) {
    const tag = element.tagName.toLowerCase();
    const type = agentText(element.getAttribute("type")).toLowerCase();
    if (tag === "form") return true;
    if ((tag === "input" || tag === "button") && (type === "submit" || type === "image")) return true;
    return tag === "button" && type !== "button" && type !== "reset" && element.closest("form") !== null;
}

/** The element of the last observation under `ref`, or the status word that says why there is none. */
function agentElement(ref) {
    const list = window[agentRefStore] || [];
    const element = Number.isInteger(ref) && ref >= 1 ? list[ref - 1] : undefined;
    if (!element) return { status: "missing" };
    if (!element.isConnected) return { status: "stale" };
    return { element };
}
