// Adds invisible changes to what a page reads back from canvas, WebGL and audio, and to its processor count.
// The changes depend only on the seed and the data: one site always reads the same, another site reads otherwise.
// What the page shows and plays is left alone.
(function veltroseFingerprintProtection(configuration) {
    "use strict";

    if (typeof configuration?.seed !== "string" || "__veltroseFingerprint" in window) return;
    if (!Reflect.defineProperty(window, "__veltroseFingerprint", { value: true })) return;

    // Taken now, before the page can replace them.
    const { floor, imul, max } = Math;
    const { apply, defineProperty, getOwnPropertyDescriptor } = Reflect;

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

    const nativeToString = Function.prototype.toString;
    const nativeTexts = new WeakMap();

    function disguised(native, replacement) {
        // A handler that inherited from Object.prototype would let the page add traps and reach the native function.
        const proxy = new Proxy(native, { __proto__: null, apply: replacement });
        nativeTexts.set(proxy, apply(nativeToString, native, []));
        return proxy;
    }

    // `slot` is "value" for a method and "get" for a getter; `replacement` takes (native, receiver, arguments).
    function wrap(type, name, replacement, slot = "value") {
        const descriptor = type?.prototype && getOwnPropertyDescriptor(type.prototype, name);
        if (typeof descriptor?.[slot] !== "function") return;
        defineProperty(type.prototype, name, { ...descriptor, [slot]: disguised(descriptor[slot], replacement) });
    }

    // Runs the native method, then lets `change` alter its result or its arguments in place.
    function after(type, name, change) {
        wrap(type, name, (native, receiver, values) => {
            const result = apply(native, receiver, values);
            change(result, values);
            return result;
        });
    }

    wrap(Function, "toString", (native, subject, values) => nativeTexts.get(subject) ?? apply(native, subject, values));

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

    const { drawImage, getImageData, putImageData } = window.CanvasRenderingContext2D?.prototype ?? {};
    const getContext = window.HTMLCanvasElement?.prototype.getContext;

    function noisyCopy(canvas) {
        try {
            const { width, height } = canvas;
            if (canvas.localName !== "canvas" || !width || !height || width * height > largestCopiedCanvas) return null;

            const copy = document.createElementNS("http://www.w3.org/1999/xhtml", "canvas");
            copy.width = width;
            copy.height = height;
            const context = apply(getContext, copy, ["2d"]);
            apply(drawImage, context, [canvas, 0, 0]);
            const image = apply(getImageData, context, [0, 0, width, height]);
            addPixelNoise(image.data);
            apply(putImageData, context, [image, 0, 0]);
            return copy;
        } catch {
            // A tainted canvas, for one: the native method then throws what the page expects.
            return null;
        }
    }

    after(window.CanvasRenderingContext2D, "getImageData", (image) => addPixelNoise(image.data));
    for (const name of ["toDataURL", "toBlob"]) {
        wrap(window.HTMLCanvasElement, name, (native, canvas, values) =>
            apply(native, noisyCopy(canvas) ?? canvas, values),
        );
    }

    // WebGL

    for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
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

    after(window.AudioBuffer, "getChannelData", (samples) => {
        if (noisyChannels.has(samples)) return;
        noisyChannels.add(samples);
        addSampleNoise(samples);
    });

    // The native methods accept only the right kind of array, whichever frame it was made in.
    after(window.AudioBuffer, "copyFromChannel", (_, [samples]) => addSampleNoise(samples));

    after(window.AnalyserNode, "getFloatFrequencyData", (_, [levels]) => {
        const draw = generator(0xf00d);
        for (let index = 0; index < levels.length; index++) levels[index] += (draw() - 0.5) * 0.1;
    });

    after(window.AnalyserNode, "getByteFrequencyData", (_, [levels]) => {
        const draw = generator(0xbeef);
        for (let index = 0; index < levels.length; index++) {
            if (levels[index] > 0 && levels[index] < 255 && draw() < 0.1) levels[index] += draw() < 0.5 ? -1 : 1;
        }
    });

    // Processor count

    function processorCount(native, receiver) {
        const count = apply(native, receiver, []);
        return typeof count === "number" && count > 2 ? 2 + floor(generator(0xc0de)() * (count - 1)) : count;
    }

    wrap(window.Navigator, "hardwareConcurrency", processorCount, "get");

    defineProperty(window, "__veltroseFingerprintStats", { value: () => ({ changes }) });
})
