/* global agentSubmits */
/* exported agentClickElement */

/** Clicks the element with this id, or else this name, unless pressing it would submit a form. */
function agentClickElement(name) {
    const escaped = typeof CSS !== "undefined" && CSS.escape ? CSS.escape(name) : name;
    const element = document.getElementById(name) || document.querySelector(`[name="${escaped}"]`);
    if (!element) return "missing";
    if (agentSubmits(element)) return "submit-blocked";
    element.click();
    return "ok";
}
