// Adds invisible changes to what a page reads back from canvas, WebGL and audio, and to its processor count.
// The changes depend only on the seed and the data: one site always reads the same, another site reads otherwise.
// What the page shows and plays is left alone.
//
// The engine runs it in the page and its frames only. So that a worker or a worklet that the page starts reads what
// the page reads, the page's constructors of those realms start each with this script, and the same seed, in front
// of the realm's own script: the realm's script comes from a copy of this script's, or is imported by it. A frame
// whose own scripts may not run gets it from its page.
(function veltroseFingerprintProtection(configuration) {
    "use strict";

    // A frame's window, when its page passes the script on to it.
    const realm = configuration?.realm ?? globalThis;
    if (typeof configuration?.seed !== "string" || "__veltroseFingerprint" in realm) return;
    if (!Reflect.defineProperty(realm, "__veltroseFingerprint", { value: true })) return;

    // Taken now, before the page can replace them.
    const { floor, imul, max } = Math;
    const { apply, construct, defineProperty, getOwnPropertyDescriptor, getPrototypeOf } = Reflect;
    const { stringify } = JSON;
    const { iterator } = Symbol;
    const { String, URL, encodeURIComponent } = realm;

    const largestCopiedCanvas = 4096 * 4096;
    const unmaskedVendor = 0x9245;
    const unmaskedRenderer = 0x9246;
    let changes = 0;

    // Random numbers: Mulberry32, started from the FNV-1a hash of the seed.

    let seedWord = 2166136261;
    for (let index = 0; index < configuration.seed.length; index++) {
        seedWord = imul(seedWord ^ configuration.seed.charCodeAt(index), 16777619);
    }

    function generator(salt) {
        let state = seedWord ^ imul(salt, 2654435761);
        return () => {
            state = (state + 0x6d2b79f5) | 0;
            let t = imul(state ^ (state >>> 15), state | 1);
            t ^= t + imul(t ^ (t >>> 7), t | 61);
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    // Disguise: a wrapped function has the name, the length and the source text of the one it replaces.

    const nativeToString = realm.Function.prototype.toString;
    const nativeTexts = new WeakMap();

    // `traps` are a proxy's "apply" or "construct".
    function disguised(native, traps) {
        // A handler that inherited from Object.prototype would let the page add traps and reach the native function.
        const proxy = new Proxy(native, { __proto__: null, ...traps });
        nativeTexts.set(proxy, apply(nativeToString, native, []));
        return proxy;
    }

    // `slot` is "value" for a method and "get" for a getter; `replacement` takes (native, receiver, arguments).
    function wrap(type, name, replacement, slot = "value") {
        const descriptor = type?.prototype && getOwnPropertyDescriptor(type.prototype, name);
        if (typeof descriptor?.[slot] !== "function") return;
        const value = disguised(descriptor[slot], { apply: replacement });
        defineProperty(type.prototype, name, { ...descriptor, [slot]: value });
    }

    // Runs the native method, then lets `change` alter its result or its arguments in place.
    function after(type, name, change) {
        wrap(type, name, (native, receiver, values) => {
            const result = apply(native, receiver, values);
            change(result, values);
            return result;
        });
    }

    // A function of the realm's global object, which holds it or has it from a prototype; `traps` as for `disguised`.
    function wrapGlobal(name, traps, slot = "value") {
        for (let holder = realm; holder; holder = getPrototypeOf(holder)) {
            const descriptor = getOwnPropertyDescriptor(holder, name);
            if (!descriptor) continue;
            if (typeof descriptor[slot] !== "function") return;
            defineProperty(holder, name, { ...descriptor, [slot]: disguised(descriptor[slot], traps) });
            return;
        }
    }

    // A constructor of the realm's own; `replacement` takes (native, arguments, new target). Its prototype's
    // `constructor` is the replacement too, so that no object leads back to the native one.
    function wrapConstructor(name, replacement) {
        wrapGlobal(name, { construct: replacement });
        const prototype = realm[name]?.prototype;
        const descriptor = prototype && getOwnPropertyDescriptor(prototype, "constructor");
        if (descriptor && "value" in descriptor) defineProperty(prototype, "constructor", { ...descriptor, value: realm[name] });
    }

    wrap(realm.Function, "toString", (native, subject, values) => nativeTexts.get(subject) ?? apply(native, subject, values));

    // Canvas

    function addPixelNoise(bytes) {
        if (bytes?.BYTES_PER_ELEMENT !== 1 || bytes.length < 4) return;

        let hash = 0;
        const step = max(4, (bytes.length >> 6) & ~3);
        for (let index = 0; index < bytes.length; index += step) hash = (imul(hash, 31) + bytes[index]) | 0;

        const draw = generator(hash ^ bytes.length);
        const stride = 4 * (24 + floor(draw() * 40));
        for (let pixel = floor(draw() * stride) & ~3; pixel < bytes.length; pixel += stride) {
            if (bytes[pixel + 3] !== 0) bytes[pixel + floor(draw() * 3)] ^= 1;
        }
        changes++;
    }

    // The native methods of a kind of canvas and its 2D context, and how to make a blank one of a size.
    function canvasKind(canvasType, contextType, blank) {
        const { drawImage, getImageData, putImageData } = contextType?.prototype ?? {};
        const getContext = canvasType?.prototype.getContext;
        return { canvasType, contextType, blank, drawImage, getImageData, putImageData, getContext };
    }

    const kinds = [
        canvasKind(realm.HTMLCanvasElement, realm.CanvasRenderingContext2D, () =>
            realm.document.createElementNS("http://www.w3.org/1999/xhtml", "canvas"),
        ),
        canvasKind(realm.OffscreenCanvas, realm.OffscreenCanvasRenderingContext2D, () => new realm.OffscreenCanvas(1, 1)),
    ];

    function noisyCopy(kind, canvas) {
        try {
            const { width, height } = canvas;
            if (!width || !height || width * height > largestCopiedCanvas) return null;

            const copy = kind.blank();
            copy.width = width;
            copy.height = height;
            const context = apply(kind.getContext, copy, ["2d"]);
            apply(kind.drawImage, context, [canvas, 0, 0]);
            const image = apply(kind.getImageData, context, [0, 0, width, height]);
            addPixelNoise(image.data);
            apply(kind.putImageData, context, [image, 0, 0]);
            return copy;
        } catch {
            // A tainted canvas, for one: the native method then throws what the page expects.
            return null;
        }
    }

    for (const kind of kinds) {
        if (!kind.getImageData) continue;
        after(kind.contextType, "getImageData", (image) => addPixelNoise(image.data));
        for (const name of ["toDataURL", "toBlob", "convertToBlob"]) {
            wrap(kind.canvasType, name, (native, canvas, values) =>
                apply(native, noisyCopy(kind, canvas) ?? canvas, values),
            );
        }
    }

    // WebGL

    for (const type of [realm.WebGLRenderingContext, realm.WebGL2RenderingContext]) {
        wrap(type, "getParameter", (native, context, values) => {
            if (values[0] === unmaskedVendor) return "Apple Inc.";
            if (values[0] === unmaskedRenderer) return "Apple GPU";
            return apply(native, context, values);
        });
        after(type, "readPixels", (_, values) => addPixelNoise(values[6]));
    }

    // Audio

    function addSampleNoise(samples) {
        let hash = 0;
        const step = max(1, samples.length >> 6);
        for (let index = 0; index < samples.length; index += step) {
            hash = (imul(hash, 31) + floor(samples[index] * 1000000)) | 0;
        }

        // About -140 dB. Silence stays silent.
        const draw = generator(hash ^ samples.length ^ 0xa0d10);
        for (let index = 0; index < samples.length; index++) {
            if (samples[index] !== 0) samples[index] += (draw() - 0.5) * 2e-7;
        }
        changes++;
    }

    // The engine hands out the same array for a channel every time, so noise must not pile up in it.
    const noisyChannels = new WeakSet();

    after(realm.AudioBuffer, "getChannelData", (samples) => {
        if (noisyChannels.has(samples)) return;
        noisyChannels.add(samples);
        addSampleNoise(samples);
    });

    // The native methods accept only the right kind of array, whichever frame it was made in.
    after(realm.AudioBuffer, "copyFromChannel", (_, [samples]) => addSampleNoise(samples));

    after(realm.AnalyserNode, "getFloatFrequencyData", (_, [levels]) => {
        const draw = generator(0xf00d);
        for (let index = 0; index < levels.length; index++) levels[index] += (draw() - 0.5) * 0.1;
    });

    after(realm.AnalyserNode, "getByteFrequencyData", (_, [levels]) => {
        const draw = generator(0xbeef);
        for (let index = 0; index < levels.length; index++) {
            if (levels[index] > 0 && levels[index] < 255 && draw() < 0.1) levels[index] += draw() < 0.5 ? -1 : 1;
        }
    });

    // In an audio worklet, a processor hears the samples of its inputs, which it could hand to the page.
    wrapGlobal("registerProcessor", {
        apply(native, receiver, values) {
            wrap(values[1], "process", (process, processor, [inputs, ...rest]) => {
                for (const input of inputs ?? []) for (const channel of input ?? []) addSampleNoise(channel);
                return apply(process, processor, [inputs, ...rest]);
            });
            return apply(native, receiver, values);
        },
    });

    // Processor count

    function processorCount(native, receiver) {
        const count = apply(native, receiver, []);
        return typeof count === "number" && count > 2 ? 2 + floor(generator(0xc0de)() * (count - 1)) : count;
    }

    wrap(realm.Navigator, "hardwareConcurrency", processorCount, "get");
    wrap(realm.WorkerNavigator, "hardwareConcurrency", processorCount, "get");

    // Realms that the page starts: workers and worklets get this script first, with the same seed.

    const ownSource = apply(nativeToString, veltroseFingerprintProtection, []);
    const { Blob, XMLHttpRequest } = realm;
    const createObjectURL = URL?.createObjectURL;
    const { then } = realm.Promise.prototype;
    const xhr = XMLHttpRequest?.prototype ?? {};
    const { open: openRequest, send: sendRequest } = xhr;
    const responseText = xhr && getOwnPropertyDescriptor(xhr, "responseText")?.get;
    const documentBase = realm.Node && getOwnPropertyDescriptor(realm.Node.prototype, "baseURI")?.get;
    // Where a worker's own script came from; its location is the address of the copy that starts it.
    const scriptAddress = typeof configuration.base === "string" ? configuration.base : undefined;

    function base() {
        if (scriptAddress) return scriptAddress;
        if (documentBase && realm.document) return apply(documentBase, realm.document, []);
        return String(realm.location);
    }

    function resolved(address) {
        return new URL(String(address), base()).href;
    }

    // The script that starts a realm, for one whose own script comes from `address`.
    function start(address) {
        return `(${ownSource})(${stringify({ seed: configuration.seed, base: address })});\n`;
    }

    function blobAddress(text) {
        // Its own iterator, so that no iterator of the page's sees the text.
        const parts = {
            __proto__: null,
            [iterator]() {
                let isDone = false;
                return {
                    __proto__: null,
                    next() {
                        if (isDone) return { __proto__: null, done: true, value: undefined };
                        isDone = true;
                        return { __proto__: null, done: false, value: text };
                    },
                };
            },
        };
        return apply(createObjectURL, URL, [new Blob(parts, { __proto__: null, type: "text/javascript" })]);
    }

    // What a blob holds, read at once: a page may let go of its address as soon as it has started the realm.
    function blobText(address) {
        try {
            const request = new XMLHttpRequest();
            apply(openRequest, request, ["GET", address, false]);
            apply(sendRequest, request, []);
            return apply(responseText, request, []);
        } catch {
            return undefined;
        }
    }

    const data = (text) => "data:text/javascript," + encodeURIComponent(text);

    // The text of a script that runs this one and then the realm's own from `address`, with that address whole, and
    // whether the text is an address of data: itself; none when it can't be made. What runs this one goes as soon as
    // it has, so that the realm's own scripts can't read the seed from an address that their errors name; but for a
    // worklet and a worker from data:, whose own address holds it.
    function startingScript(address, isModule, isWorklet) {
        const blob = blobAddress;
        let own;
        try {
            own = new URL(resolved(address));
        } catch {
            return undefined;
        }
        let source = stringify(own.href);
        let copy;
        if (own.protocol === "blob:") {
            const text = blobText(own.href);
            if (text === undefined) return undefined;
            copy = source = stringify(blob(text));
        }
        const isWeb = own.protocol === "http:" || own.protocol === "https:";
        const noise = start(isWeb ? own.href : undefined);
        if (own.protocol === "data:") {
            // A worker from data: has an origin of its own, and keeps it.
            const text = isModule
                ? `import ${stringify(data(noise))};\nimport ${source};\n`
                : `importScripts(${stringify(data(noise))}, ${source});\n`;
            return { __proto__: null, text: data(text), isData: true };
        }
        if (isModule) {
            // A worklet keeps it: letting go of it there keeps the worklet's own module from running.
            const letGo = isWorklet ? "" : "URL.revokeObjectURL(import.meta.url);\n";
            const noiseModule = stringify(blob(`${noise}${letGo}`));
            return { __proto__: null, text: `import ${noiseModule};\nimport ${source};\n` };
        }
        const noiseScript = stringify(blob(noise));
        const ownScript = copy ? `importScripts(${copy});\nURL.revokeObjectURL(${copy});\n` : `importScripts(${source});\n`;
        return { __proto__: null, text: `importScripts(${noiseScript});\nURL.revokeObjectURL(${noiseScript});\n${ownScript}` };
    }

    // The address that a realm starts from, for one whose own script comes from `address`.
    function startingAddress(address, isModule, isWorklet = false) {
        const script = startingScript(address, isModule, isWorklet);
        if (script === undefined) return undefined;
        return script.isData ? script.text : blobAddress(script.text);
    }

    function isModule(options) {
        return options !== null && typeof options === "object" && options.type === "module";
    }

    wrapConstructor("Worker", (native, values, target) => {
        const address = values.length ? startingAddress(values[0], isModule(values[1])) : undefined;
        if (address !== undefined) {
            try {
                return construct(native, [address, ...values.slice(1)], target);
            } catch {
                // The site's policy may refuse workers from blob:; the worker then starts as it would have.
            }
        }
        return construct(native, values, target);
    });

    // Shared workers start as the site wrote them, without the noise: the engine shares one between the pages and frames
    // of an origin that start it from one address with one name, and no copy of ours could have one address in them
    // all, as a copy that lives in one page goes with it.

    wrap(realm.Worklet, "addModule", (native, worklet, values) => {
        const address = values.length ? startingAddress(values[0], true, true) : undefined;
        if (address === undefined) return apply(native, worklet, values);
        const started = apply(native, worklet, [address, ...values.slice(1)]);
        return apply(then, started, [undefined, () => apply(native, worklet, values)]);
    });

    // In a worker started from a copy, addresses mean what they meant beside its own script.
    if (scriptAddress) {
        const location = new URL(scriptAddress);
        wrapGlobal("location", { apply: () => location }, "get");
        const absolute = (address) => (typeof address === "string" || address instanceof URL ? resolved(address) : address);
        const first = (native, receiver, [address, ...rest]) => apply(native, receiver, [absolute(address), ...rest]);
        const second = (native, receiver, [method, address, ...rest]) =>
            apply(native, receiver, [method, absolute(address), ...rest]);
        wrapGlobal("importScripts", {
            apply: (native, receiver, values) => apply(native, receiver, values.map((each) => resolved(each))),
        });
        wrapGlobal("fetch", { apply: first });
        wrap(XMLHttpRequest, "open", second);
        for (const name of ["Request", "EventSource", "WebSocket"]) {
            wrapConstructor(name, (native, [address, ...rest], target) => {
                let value = absolute(address);
                if (name === "WebSocket" && typeof value === "string") value = value.replace(/^http/, "ws");
                return construct(native, [value, ...rest], target);
            });
        }
    }

    // Frames: the engine runs this script in each, but not in one whose own scripts may not run, whose globals the
    // page can still reach. Each frame that the page can reach gets it from here, before the page has its window:
    // through the frame's element at once, and through the window's list of frames as soon as the frame is in and
    // as soon as its document has loaded.

    function cover(frame) {
        try {
            if (frame && !("__veltroseFingerprint" in frame)) {
                veltroseFingerprintProtection({ seed: configuration.seed, realm: frame });
            }
        } catch {
            // A frame of another origin, which the page can't reach either.
        }
    }

    for (const type of [realm.HTMLIFrameElement, realm.HTMLFrameElement, realm.HTMLObjectElement]) {
        wrap(type, "contentWindow", (native, element) => {
            const frame = apply(native, element, []);
            cover(frame);
            return frame;
        }, "get");
        wrap(type, "contentDocument", (native, element) => {
            const frameDocument = apply(native, element, []);
            cover(frameDocument?.defaultView);
            return frameDocument;
        }, "get");
    }

    const frameCount = getOwnPropertyDescriptor(realm, "length")?.get;
    if (frameCount && realm.MutationObserver && realm.document) {
        const coverAll = () => {
            const count = apply(frameCount, realm, []);
            for (let index = 0; index < count; index++) cover(realm[index]);
        };
        new realm.MutationObserver(coverAll).observe(realm.document, { childList: true, subtree: true });
        // A frame's document that has come since, as its element tells, before the page hears of it.
        realm.addEventListener("load", coverAll, true);
    }

    defineProperty(realm, "__veltroseFingerprintStats", { value: () => ({ changes }) });
})
