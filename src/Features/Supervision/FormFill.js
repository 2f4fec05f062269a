// Fills one field of the page by its id or name as a person would, and never submits its form. A field that looks
// secret, or one the page hides, is refused whoever asks.
/* global agentIsSensitive */
/* exported formFill */

function formFill(name, value) {
    const escaped = typeof CSS !== "undefined" && CSS.escape ? CSS.escape(name) : name;
    const field = document.getElementById(name) || document.querySelector(`[name="${escaped}"]`);
    if (!field) return "missing";
    const tag = field.tagName.toLowerCase();
    const type = (field.getAttribute("type") || "").toLowerCase();
    if (type === "password" || type === "hidden" || agentIsSensitive(field)) return "sensitive";
    if (tag === "select") {
        const wanted = value.trim().toLowerCase();
        const option = Array.from(field.options).find(
            (each) => each.value === value || each.text.trim().toLowerCase() === wanted,
        );
        if (!option) return "no-option";
        field.value = option.value;
    } else if (tag === "input" || tag === "textarea") {
        const prototype = tag === "input" ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
        Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, value);
        field.dispatchEvent(new Event("input", { bubbles: true }));
    } else {
        return "not-editable";
    }
    field.dispatchEvent(new Event("change", { bubbles: true }));
    return "ok";
}
