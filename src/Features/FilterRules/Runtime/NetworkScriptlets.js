// Scriptlets that answer the page's requests themselves, or edit the data that comes back.

/* global natives, attempt, wrap, toRegex, makeNeedle, namedArgs, makePruner, makeEditor */
/* global requestCondition, fetchDetails, xhrDetails, overrideProperties, interceptFetch, interceptXHR */
/* exported networkScriptlets */

const longestSubstituteBody = 500000;

function randomText(length) {
    const alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    return Array.from({ length }, () => alphabet[Math.floor(Math.random() * alphabet.length)]).join("");
}

// The body of a made-up answer.
function substituteBody(directive = "") {
    if (directive === "true") return randomText(10);
    if (directive === "emptyObj") return "{}";
    if (directive === "emptyArr") return "[]";
    const range = /^length:(\d+)(?:-(\d+))?$/.exec(directive);
    if (!range) return "";
    const least = Number(range[1]);
    const most = Math.max(least, Number(range[2] || least));
    return randomText(Math.min(least + Math.floor(Math.random() * (most - least + 1)), longestSubstituteBody));
}

function preventFetch(conditions, directive) {
    const matches = requestCondition(conditions);
    wrap(window, "fetch", (args, proceed) => {
        const details = attempt(() => fetchDetails(args), null);
        if (!details || !matches(details)) return proceed();
        const response = new Response(substituteBody(directive), { status: 200, statusText: "OK" });
        return Promise.resolve(overrideProperties(response, { url: details.url }));
    });
}

function preventXHR(conditions, directive) {
    const matches = requestCondition(conditions);
    const preventedAddresses = new WeakMap();
    const answers = new WeakMap();
    wrap(XMLHttpRequest.prototype, "open", (args, proceed, request) => {
        // A request object may be opened again, and must then stop showing the made-up answer.
        for (const name of Object.keys(answers.get(request) || {})) delete request[name];
        const details = xhrDetails(args);
        if (matches(details)) preventedAddresses.set(request, details.url);
        else preventedAddresses.delete(request);
        return proceed();
    });
    wrap(XMLHttpRequest.prototype, "send", (args, proceed, request) => {
        if (!preventedAddresses.has(request)) return proceed();
        natives.setTimeout(() => {
            const body = substituteBody(directive);
            answers.set(request, {
                readyState: XMLHttpRequest.DONE,
                status: 200,
                statusText: "OK",
                responseURL: preventedAddresses.get(request),
                responseText: body,
                response: request.responseType === "json" ? null : body,
            });
            overrideProperties(request, answers.get(request));
            for (const type of ["readystatechange", "load", "loadend"]) request.dispatchEvent(new Event(type));
        }, 1);
        return undefined;
    });
}

// Makes `change`, which alters a value in place, a step that hands the value on whatever happens.
function passingThrough(change) {
    return value => {
        attempt(() => change(value));
        return value;
    };
}

function changeParsedJSON(change) {
    if (change) wrap(JSON, "parse", (args, proceed) => passingThrough(change)(proceed()));
}

function pruneJSON(prunePaths, requiredPaths, stackPattern) {
    const prune = makePruner(prunePaths, requiredPaths, stackPattern);
    changeParsedJSON(prune);
    wrap(Response.prototype, "json", (args, proceed) => proceed().then(passingThrough(prune)));
}

function changeJSONResponses(intercept, change, rest) {
    if (!change) return;
    intercept(requestCondition(namedArgs(rest).propsToMatch), body => attempt(() => {
        const value = natives.parseJSON(body);
        return change(value) ? natives.stringifyJSON(value) : body;
    }, body));
}

function responsePruner(intercept) {
    return (prunePaths, requiredPaths, ...rest) =>
        changeJSONResponses(intercept, makePruner(prunePaths, requiredPaths), rest);
}

function responseEditor(intercept, { trusted }) {
    return (query, ...rest) => changeJSONResponses(intercept, makeEditor(query, trusted), rest);
}

function responseReplacer(intercept) {
    return (pattern, replacement = "", conditions = "", ...rest) => {
        const regex = pattern ? toRegex(pattern, "gms") : null;
        if (!regex) return;
        const isWanted = makeNeedle(namedArgs(rest).includes);
        intercept(requestCondition(conditions), body => {
            if (!isWanted(body)) return body;
            regex.lastIndex = 0;
            return pattern === "*" ? replacement : body.replace(regex, replacement);
        });
    };
}

const networkScriptlets = {
    "prevent-fetch": preventFetch,
    "prevent-xhr": preventXHR,
    "json-prune": pruneJSON,
    "json-prune-fetch-response": responsePruner(interceptFetch),
    "json-prune-xhr-response": responsePruner(interceptXHR),
    "json-edit": query => changeParsedJSON(makeEditor(query, false)),
    "trusted-json-edit": query => changeParsedJSON(makeEditor(query, true)),
    "json-edit-fetch-response": responseEditor(interceptFetch, { trusted: false }),
    "trusted-json-edit-fetch-response": responseEditor(interceptFetch, { trusted: true }),
    "json-edit-xhr-response": responseEditor(interceptXHR, { trusted: false }),
    "trusted-json-edit-xhr-response": responseEditor(interceptXHR, { trusted: true }),
    "trusted-replace-fetch-response": responseReplacer(interceptFetch),
    "trusted-replace-xhr-response": responseReplacer(interceptXHR),
};
