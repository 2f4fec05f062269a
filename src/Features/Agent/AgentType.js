/* global agentElement, agentIsSensitive */
/* exported agentType */

/** Types into a field of the last observation as a person would, never into one that looks secret. */
function agentType(ref, value, submit) {
    const { element, status } = agentElement(ref);
    if (!element) return status;
    if (agentIsSensitive(element)) return "sensitive";

    const tag = element.tagName.toLowerCase();
    element.scrollIntoView({ block: "center", inline: "nearest" });
    if (typeof element.focus === "function") element.focus();
    if (tag === "input" || tag === "textarea") {
        const prototype = tag === "input" ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
        Object.getOwnPropertyDescriptor(prototype, "value").set.call(element, value);
        element.dispatchEvent(new Event("input", { bubbles: true }));
        element.dispatchEvent(new Event("change", { bubbles: true }));
    } else if (tag === "select") {
        const wanted = value.trim().toLowerCase();
        const option = Array.from(element.options).find(
            (each) => each.value === value || each.text.trim().toLowerCase() === wanted,
        );
        if (!option) return "no-option";
        element.value = option.value;
        element.dispatchEvent(new Event("change", { bubbles: true }));
    } else if (element.isContentEditable) {
        element.textContent = value;
        element.dispatchEvent(new InputEvent("input", { bubbles: true, data: value }));
    } else {
        return "not-editable";
    }

    if (!submit) return "ok";
    for (const kind of ["keydown", "keyup"]) {
        element.dispatchEvent(new KeyboardEvent(kind, { key: "Enter", code: "Enter", keyCode: 13, bubbles: true }));
    }
    const form = element.form || element.closest("form");
    if (form && typeof form.requestSubmit === "function") form.requestSubmit();
    return "submitted";
}
