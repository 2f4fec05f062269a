#include "Platform/Audio/AudioPlayer.h"

#include "Platform/Audio/GStreamer.h"

#include <gst/app/gstappsrc.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Harnwick::AudioPlayer {

namespace {

struct Sound {
    std::vector<std::int16_t> samples;
    int sampleRate;
};

void playNow(Sound sound) {
    GError* error = nullptr;
    GstElement* pipeline =
        gst_parse_launch("appsrc name=source format=time ! audioconvert ! audioresample ! autoaudiosink", &error);
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return;
    }
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GstCaps* caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, sound.sampleRate,
                            "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
    gst_app_src_set_caps(GST_APP_SRC(source), caps);
    gst_caps_unref(caps);
    const auto bytes = sound.samples.size() * sizeof(std::int16_t);
    auto* owned = new std::vector<std::int16_t>(std::move(sound.samples));
    GstBuffer* buffer =
        gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, owned->data(), bytes, 0, bytes, owned,
                                    [](gpointer data) { delete static_cast<std::vector<std::int16_t>*>(data); });
    // With times, the sink plays it against the clock and ends the stream after the last sample, not when it has
    // handed the samples over.
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(bytes / sizeof(std::int16_t), GST_SECOND, sound.sampleRate);
    gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    gst_object_unref(source);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        GstBus* bus = gst_element_get_bus(pipeline);
        if (GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                             GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            gst_message_unref(message);
        gst_object_unref(bus);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

struct Queue {
    std::mutex lock;
    std::condition_variable added;
    std::deque<Sound> sounds;
    bool isRunning = false;
};

Queue& queue() {
    static auto* shared = new Queue;
    return *shared;
}

} // namespace

void play(std::vector<std::int16_t> samples, int sampleRate) {
    auto& shared = queue();
    const std::scoped_lock hold(shared.lock);
    shared.sounds.push_back({std::move(samples), sampleRate});
    shared.added.notify_one();
    if (std::exchange(shared.isRunning, true))
        return;
    std::thread([&shared] {
        // The first time, this loads the sound libraries, which takes a while.
        GStreamer::initialize();
        for (;;) {
            std::unique_lock hold(shared.lock);
            shared.added.wait(hold, [&] { return !shared.sounds.empty(); });
            auto sound = std::move(shared.sounds.front());
            shared.sounds.pop_front();
            hold.unlock();
            playNow(std::move(sound));
        }
    }).detach();
}

} // namespace Harnwick::AudioPlayer
