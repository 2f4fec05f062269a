// Applies one host's filters to the frame that the runtime finds itself in. A list only ever chooses among what is
// built in here: its texts are used as selectors, declarations, scriptlet names and scriptlet arguments.

/* global natives, hasOwn, attempt, whenContentLoaded, whenLoaded, selectAll, startProcedural */
/* global propertyScriptlets, functionScriptlets, networkScriptlets, storageScriptlets, elementScriptlets */
/* exported startRuntime */

const scriptlets = {
    ...propertyScriptlets,
    ...functionScriptlets,
    ...networkScriptlets,
    ...storageScriptlets,
    ...elementScriptlets,
};

const reportLimits = { delayMilliseconds: 1500, countedElements: 5000 };

function listOf(value) {
    return Array.isArray(value) ? value : [];
}

function hidingRules(selectors) {
    return selectors.map(selector => `${selector}{display:none!important}`);
}

function contentHash(text) {
    let hash = 5381;
    for (let i = 0; i < text.length; i++) hash = Math.imul(hash, 33) ^ text.charCodeAt(i);
    return (hash >>> 0).toString(36);
}

// The element is named after its content, so equal rules are installed once however often they arrive.
function installStyles(rules) {
    if (rules.length === 0) return;
    const css = rules.join("\n");
    const id = `veltrose-filter-css-${contentHash(css)}`;
    const install = () => {
        if (!document.documentElement || document.getElementById(id)) return;
        const style = Object.assign(document.createElement("style"), { id, textContent: css });
        document.documentElement.appendChild(style);
        if (style.sheet) return;
        // The page's content security policy refuses inline styles; it has no say over constructed sheets.
        const sheet = new CSSStyleSheet();
        sheet.replaceSync(css);
        document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    };
    attempt(install);
    whenContentLoaded(install);
}

// Returns how many scriptlets started.
function runScriptlets(calls) {
    let started = 0;
    for (const [name, ...args] of calls.filter(call => Array.isArray(call) && hasOwn(scriptlets, call[0]))) {
        attempt(() => {
            scriptlets[name](...args.map(String));
            started++;
        });
    }
    return started;
}

function countMatches(selectors) {
    const elements = new Set();
    for (const selector of selectors) {
        if (elements.size >= reportLimits.countedElements) break;
        selectAll(selector).forEach(element => elements.add(element));
    }
    return elements.size;
}

// Only numbers leave the page.
function scheduleReport(selectors, procedural, fixes) {
    const post = () => {
        const report = { type: "filters", hidden: procedural.actions + countMatches(selectors), fixes };
        const body = natives.stringifyJSON(report);
        window.webkit.messageHandlers.hwkxPrivacy.postMessage({ sender: window.hwkxPageToken ?? null, body });
    };
    whenLoaded(() => natives.setTimeout(() => attempt(post), reportLimits.delayMilliseconds));
}

// The browser answers with a list of configurations, each as JSON text.
async function requestFrameRules(host) {
    window.__veltroseFrameRulesRequested = true;
    const body = { type: "frameRules", host };
    const reply = await window.webkit.messageHandlers.hwkxFilters.postMessage({ sender: window.hwkxPageToken ?? null, body });
    for (const text of reply) window.__veltroseApplyBundle(natives.parseJSON(text));
}

function applyHostRules(configuration) {
    const hidden = listOf(configuration.hide);
    const styles = listOf(configuration.styles).filter(style => Array.isArray(style) && style.length === 2);
    installStyles(hidingRules(hidden).concat(styles.map(([selector, declarations]) => `${selector}{${declarations}}`)));
    const fixes = runScriptlets(listOf(configuration.scriptlets));
    const procedural = startProcedural(listOf(configuration.procedural));
    if (configuration.report === true && window === window.top) {
        scheduleReport(hidden.concat(listOf(configuration.generic)), procedural, fixes);
    }
}

// `runtime` is the function whose body these files make up.
function startRuntime(configuration, runtime) {
    if (configuration === null || typeof configuration !== "object") return;
    if (typeof window.__veltroseApplyBundle !== "function") {
        attempt(() => (window.__veltroseApplyBundle = next => runtime(next)));
    }
    installStyles(hidingRules(listOf(configuration.generic)));

    const host = location.hostname;
    if (configuration.host === host) {
        applyHostRules(configuration);
    } else if (host && window !== window.top && !window.__veltroseFrameRulesRequested) {
        requestFrameRules(host).catch(() => {});
    }
}
