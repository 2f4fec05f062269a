/* global agentElement, agentSubmits */
/* exported agentClick */

/** Clicks an element of the last observation; a control that submits only when that is allowed. */
function agentClick(ref, allowSubmit) {
    const { element, status } = agentElement(ref);
    if (!element) return status;
    if (agentSubmits(element) && !allowSubmit) return "submit-blocked";
    element.scrollIntoView({ block: "center", inline: "nearest" });
    if (typeof element.focus === "function") element.focus();
    element.click();
    return "ok";
}
