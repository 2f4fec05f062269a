#include "Platform/Audio/AudioCapture.h"

#include "Platform/Audio/GStreamer.h"

#include <gst/app/gstappsink.h>

#include <atomic>
#include <string_view>

namespace Harnwick {

namespace {

GstFlowReturn takeSamples(GstAppSink* sink, gpointer data) {
    const auto& handlers = *static_cast<AudioCapture::Handlers*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        handlers.samples({reinterpret_cast<const float*>(map.data), map.size / sizeof(float)});
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

struct AudioCapture::Watch {
    Handlers& handlers;
    /// Until the input records, a failure is a source that the automatic source tried and passed over, or the end
    /// of its search, which the constructor reports as `Unavailable`: neither interrupts a recording.
    std::atomic<bool> recording = false;
};

namespace {

GstBusSyncReply watchBus(GstBus*, GstMessage* message, gpointer data) {
    const auto type = GST_MESSAGE_TYPE(message);
    auto& watch = *static_cast<AudioCapture::Watch*>(data);
    if ((type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) && watch.recording) {
        if (auto interrupted = std::exchange(watch.handlers.interrupted, nullptr))
            interrupted();
    }
    return GST_BUS_PASS;
}

/// Whether the automatic source found a device, rather than a generator that stands in for one.
bool hasRealInput(GstElement* pipeline) {
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    if (!source)
        return false;
    bool isReal = false;
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(source));
    GValue child = G_VALUE_INIT;
    while (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&child));
        GstElementFactory* factory = gst_element_get_factory(element);
        const std::string_view name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
        if (!name.empty() && name != "audiotestsrc" && name != "fakesrc" && name != "fakeaudiosrc" &&
            name != "capsfilter")
            isReal = true;
        g_value_reset(&child);
    }
    g_value_unset(&child);
    gst_iterator_free(children);
    gst_object_unref(source);
    return isReal;
}

} // namespace

AudioCapture::AudioCapture(Handlers handlers)
    : handlers_(std::move(handlers)), watch_(new Watch{.handlers = handlers_}) {
    GStreamer::initialize();
    GError* error = nullptr;
    pipeline_ = gst_parse_launch("autoaudiosrc name=source ! audioconvert ! audioresample ! "
                                 "audio/x-raw,format=F32LE,rate=16000,channels=1 ! appsink name=sink sync=false",
                                 &error);
    if (error) {
        g_error_free(error);
        if (pipeline_)
            gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        throw Unavailable();
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = takeSamples;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &handlers_, nullptr);
    gst_object_unref(sink);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, watchBus, watch_.get(), nullptr);
    gst_object_unref(bus);
    // A source that can't open its device fails here, before anything runs. Where no device opens at all, the
    // automatic source stands in a generator of silence, which is no microphone either.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE || !hasRealInput(pipeline_)) {
        stop();
        throw Unavailable();
    }
    watch_->recording = true;
}

AudioCapture::~AudioCapture() {
    stop();
}

void AudioCapture::stop() {
    if (!pipeline_)
        return;
    // Setting the state to NULL waits for the streaming thread, so no handler runs after this.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(std::exchange(pipeline_, nullptr));
}

} // namespace Harnwick
