#include "Core/Utilities/HarnwickError.h"
#include "Features/Voice/LiveListenService.h"
#include "Features/Voice/LocalVoiceCapture.h"
#include "Features/Voice/VoiceInterface.h"
#include "Features/Voice/VoiceLanguage.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using Kind = VoiceInputError::Kind;

TEST(VoiceInterfaceTest, TheFirstKeyPhraseOfTheTableDecidesAnywhereInTheText) {
    const std::vector<std::pair<std::string, VoiceCommand>> cases{
        {"Compare these tabs and summarize them", VoiceCommand::summarize},
        {"Open a new private tab", VoiceCommand::privateTab},
        {"private window", VoiceCommand::privateTab},
        {"open new tab", VoiceCommand::newTab},
        {"OPEN TAB", VoiceCommand::newTab},
        {"open a tab", VoiceCommand::unknown},
        {"Research this topic", VoiceCommand::search},
        {"show my task list", VoiceCommand::assistant},
        {"compare", VoiceCommand::compare},
        {"ask the assistant", VoiceCommand::assistant},
        {"hello", VoiceCommand::unknown},
        {"", VoiceCommand::unknown},
    };
    for (const auto& [text, command] : cases)
        EXPECT_EQ(VoiceInterface::interpret(text), command) << text;
}

TEST(VoiceInterfaceTest, ACommandIsNamedExactly) {
    EXPECT_EQ(voiceCommandNamed("search"), VoiceCommand::search);
    EXPECT_EQ(voiceCommandNamed("Search"), std::nullopt);
    EXPECT_EQ(titleOf(VoiceCommand::privateTab), "privateTab");
}

TEST(VoiceInterfaceTest, ReadsTheFirst2000CharactersAndNeverSplitsOne) {
    std::string text;
    for (int index = 0; index < 3000; ++index)
        text += index % 2 ? "é" : "👩‍👩‍👧";
    const auto spoken = VoiceInterface::spokenPart(text);
    EXPECT_EQ(Text::count(spoken), 2000U);
    EXPECT_TRUE(text.starts_with(spoken));
    EXPECT_EQ(VoiceInterface::spokenPart("short"), "short");
}

TEST(VoiceInterfaceTest, TranscribingAlwaysSendsTheCallerToTheVoiceScreen) {
    VoiceInterface voice;
    EXPECT_THROW(voice.transcribe(), HarnwickError);
}

TEST(VoiceLanguageTest, TakesTheLanguageOfTheLocale) {
    EXPECT_EQ(VoiceLanguage::ofLocale("de_AT.UTF-8"), "de");
    EXPECT_EQ(VoiceLanguage::ofLocale("fil_PH"), "fil");
    EXPECT_EQ(VoiceLanguage::ofLocale("C.UTF-8"), "en");
    EXPECT_EQ(VoiceLanguage::ofLocale("POSIX"), "en");
    EXPECT_EQ(VoiceLanguage::ofLocale(""), "en");
}

TEST(VoiceTranscriptTest, KeepsOnlyTheWordsThatWereSpoken) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {" Weather forecast for Paris.", "Weather forecast for Paris"},
        {"[BLANK_AUDIO]", ""},
        {" (music) open a new tab", "open a new tab"},
        {"Wait...", "Wait..."},
        {"Is it raining?", "Is it raining?"},
        {" Open a new private tab. Open a new private tab. Open a new private tab", "Open a new private tab"},
        {"Stop. Go. Stop.", "Stop. Go. Stop"},
        // Over the silence after the words, the model may say them again with no full stop between.
        {" rain forecast for paris rain forecast for paris rain forecast for paris", "rain forecast for paris"},
        {"Rain forecast for Paris, rain forecast for Paris rain forecast for", "Rain forecast for Paris"},
        {"search for cats search for cats.", "search for cats"},
        {"weather in Oslo today weather in Oslo", "weather in Oslo today weather in Oslo"},
        // What people say twice themselves stays.
        {"very very good", "very very good"},
        {"no, no, close it", "no, no, close it"},
        {"bye bye bye", "bye bye bye"},
        {"thank you thank you", "thank you thank you"},
    };
    for (const auto& [heard, kept] : cases)
        EXPECT_EQ(VoiceTranscript::cleaned(heard), kept) << heard;
}

TEST(VoiceTranscriptTest, AWordOrTwoThatTheModelDoubtsIsNoise) {
    EXPECT_TRUE(VoiceTranscript::isLikelyNoise("you", 0.9F));
    EXPECT_TRUE(VoiceTranscript::isLikelyNoise("Thank you", 0.85F));
    EXPECT_FALSE(VoiceTranscript::isLikelyNoise("Thank you", 0.3F));
    EXPECT_FALSE(VoiceTranscript::isLikelyNoise("ask the assistant what is", 0.95F));
}

TEST(VoiceTranscriptTest, SilenceAndHumAreNoSpeechButOneLoudMomentMayBe) {
    std::vector<float> samples(16000, 0.0F);
    EXPECT_FALSE(VoiceTranscript::mayHoldSpeech(samples));
    for (std::size_t index = 0; index < samples.size(); ++index)
        samples[index] = index % 2 ? 0.002F : -0.002F;
    EXPECT_FALSE(VoiceTranscript::mayHoldSpeech(samples));
    for (std::size_t index = 8000; index < 8320; ++index)
        samples[index] = index % 2 ? 0.2F : -0.2F;
    EXPECT_TRUE(VoiceTranscript::mayHoldSpeech(samples));
}

/// A capture that the test drives: it records what was asked of it and sends the events the test gives it.
struct FakeCapture : VoiceCapture {
    struct Log {
        int starts = 0;
        int audioEnds = 0;
        int stops = 0;
        VoiceCapture::Receive receive;
        std::optional<Continuation<>> authorization;
        bool holdsAuthorization = false;
        std::exception_ptr startFailure;
        /// Whether the end of the audio is answered at once with the final result, as by a recogniser that has
        /// decoded all it was given; the test sends it otherwise.
        bool answersTheEnd = true;
    };
    explicit FakeCapture(std::shared_ptr<Log> log) : log(std::move(log)) {}

    Task<> authorize() override {
        if (log->holdsAuthorization)
            co_await suspend([this](const Continuation<>& done) { log->authorization = done; });
    }
    Task<> start(Receive receive) override {
        ++log->starts;
        if (log->startFailure)
            std::rethrow_exception(log->startFailure);
        log->receive = std::move(receive);
        co_return;
    }
    void endAudio() override {
        ++log->audioEnds;
        if (log->answersTheEnd && log->receive)
            log->receive({.isFinal = true});
    }
    void stop() override {
        ++log->stops;
        log->receive = nullptr;
    }

    std::shared_ptr<Log> log;
};

struct Listening {
    explicit Listening(LiveListenService::Timing timing = {.captureDuration = 10s,
                                                           .timeout = 20s,
                                                           .silenceInterval = 200ms})
        : log(std::make_shared<FakeCapture::Log>()),
          service([log = log] { return std::make_unique<FakeCapture>(log); }, timing) {}

    void begin() {
        outcome = {};
        scope.spawn(
            captureOutcome(service.listen(), [this](Outcome<std::string> result) { outcome = std::move(result); }));
    }
    void send(VoiceRecognitionEvent event) {
        runUntil([&] { return log->receive != nullptr; });
        log->receive(std::move(event));
    }
    std::string result() {
        runUntil([&] { return outcome.isSet(); });
        return outcome.take();
    }
    Kind failure() {
        try {
            result();
        } catch (const VoiceInputError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no voice input error";
        return Kind::busy;
    }
    bool cancelled() {
        try {
            result();
        } catch (const ListeningCancelled&) {
            return true;
        }
        return false;
    }

    std::shared_ptr<FakeCapture::Log> log;
    LiveListenService service;
    Outcome<std::string> outcome;
    TaskScope scope;
};

TEST(LiveListenServiceTest, ShowsEachPartialAndReturnsTheLastAfterSilence) {
    Listening listening;
    std::vector<std::string> shown;
    const auto watch = observe([&] { return *listening.service.partialTranscript; },
                               [&](const std::string& text) {
                                   if (!text.empty())
                                       shown.push_back(text);
                               });
    listening.begin();
    EXPECT_TRUE(listening.service.isListening());
    for (const auto* text : {"hel", " hello\n", "hello world"}) {
        listening.send({.text = text});
        runUntil([&] { return !shown.empty() && shown.back() == Text::trim(text); });
    }
    EXPECT_EQ(listening.result(), "hello world");
    EXPECT_EQ(shown, (std::vector<std::string>{"hel", "hello", "hello world"}));
    EXPECT_EQ(*listening.service.partialTranscript, "");
    EXPECT_FALSE(listening.service.isListening());
    EXPECT_GE(listening.log->stops, 2);
}

TEST(LiveListenServiceTest, EndsTheAudioAtItsDurationAndHearsNothingWhenNoFinalResultComes) {
    Listening listening({.captureDuration = 50ms, .timeout = 150ms, .silenceInterval = 1s, .finalResultLimit = 300ms});
    listening.log->answersTheEnd = false;
    listening.begin();
    runUntil([&] { return listening.log->audioEnds == 1; });
    runFor(200ms);
    EXPECT_FALSE(listening.outcome.isSet()) << "the timeout does not cut the final decode short";
    EXPECT_EQ(listening.failure(), Kind::noSpeech);
}

TEST(LiveListenServiceTest, EveryEndingHearsTheWordsThatTheRecogniserIsStillDecoding) {
    struct Case {
        const char* ending;
        LiveListenService::Timing timing;
    };
    const Case cases[] = {
        {"silence", {.captureDuration = 10s, .timeout = 20s, .silenceInterval = 50ms}},
        {"capture duration, then timeout", {.captureDuration = 50ms, .timeout = 100ms, .silenceInterval = 10s}},
        {"timeout", {.captureDuration = 20s, .timeout = 50ms, .silenceInterval = 10s}},
        {"finish", {.captureDuration = 10s, .timeout = 20s, .silenceInterval = 10s}},
    };
    for (const auto& [ending, timing] : cases) {
        Listening listening(timing);
        listening.log->answersTheEnd = false;
        listening.begin();
        listening.send({.text = "open a new private"});
        if (std::string_view(ending) == "finish") {
            runUntil([&] { return !listening.service.partialTranscript->empty(); });
            listening.service.finishListening();
        }
        runUntil([&] { return listening.log->audioEnds == 1; });
        runFor(150ms);
        EXPECT_FALSE(listening.outcome.isSet()) << ending;
        listening.send({.text = "open a new private tab", .isFinal = true});
        EXPECT_EQ(listening.result(), "open a new private tab") << ending;
        EXPECT_EQ(listening.log->audioEnds, 1) << ending;
    }
}

TEST(LiveListenServiceTest, AFinalResultThatIsLateOrAskedForTwiceGivesWhatWasHeard) {
    Listening late({.silenceInterval = 30ms, .finalResultLimit = 100ms});
    late.log->answersTheEnd = false;
    late.begin();
    late.send({.text = "hello"});
    EXPECT_EQ(late.result(), "hello");

    // The second press of "Stop listening" waits no longer.
    Listening impatient;
    impatient.log->answersTheEnd = false;
    impatient.begin();
    impatient.send({.text = "hel"});
    runUntil([&] { return *impatient.service.partialTranscript == "hel"; });
    impatient.service.finishListening();
    runFor(50ms);
    EXPECT_FALSE(impatient.outcome.isSet());
    impatient.service.finishListening();
    EXPECT_EQ(impatient.result(), "hel");

    // Stopped before anything was heard, and nothing was: a cancellation, not a failure to show.
    Listening quiet;
    quiet.log->answersTheEnd = false;
    quiet.begin();
    runUntil([&] { return quiet.log->receive != nullptr; });
    runFor(20ms);
    quiet.service.finishListening();
    ASSERT_EQ(quiet.log->audioEnds, 1);
    quiet.log->receive({.failure = "none", .failureDomain = "kAFAssistantErrorDomain", .failureCode = 1110});
    EXPECT_TRUE(quiet.cancelled());
}

TEST(LiveListenServiceTest, AFailureReturnsTheWordsHeardOrSaysWhatWentWrong) {
    struct Case {
        std::optional<std::string> heardBefore;
        VoiceRecognitionEvent event;
        std::optional<Kind> failure;
    };
    const std::vector<Case> cases{
        {{}, {.failure = "none", .failureDomain = "kAFAssistantErrorDomain", .failureCode = 1110}, Kind::noSpeech},
        {{}, {.failure = "lost", .failureDomain = "kAFAssistantErrorDomain", .failureCode = 1101}, Kind::interrupted},
        {{}, {.failure = "Audio interrupted", .failureDomain = "GStreamer", .failureCode = 0}, Kind::interrupted},
        {"new tab", {.failure = "Audio interrupted", .failureDomain = "GStreamer", .failureCode = 0}, {}},
        {{}, {.text = "", .isFinal = true}, Kind::noSpeech},
        {"new", {.text = "new tab", .isFinal = true}, {}},
    };
    for (const auto& each : cases) {
        Listening listening;
        listening.begin();
        if (each.heardBefore)
            listening.send({.text = *each.heardBefore});
        listening.send(each.event);
        if (each.failure)
            EXPECT_EQ(listening.failure(), *each.failure) << each.event.failureCode.value_or(-1);
        else
            EXPECT_EQ(listening.result(), "new tab");
    }
}

TEST(LiveListenServiceTest, FinishingKeepsWhatWasHeardAndWithoutWordsIsACancellation) {
    Listening early;
    early.log->holdsAuthorization = true;
    early.begin();
    runUntil([&] { return early.log->authorization.has_value(); });
    early.service.finishListening();
    EXPECT_TRUE(early.cancelled());
    early.log->authorization->resume();
    runFor(50ms);
    EXPECT_EQ(early.log->starts, 0);

    Listening late;
    late.begin();
    late.send({.text = "hello"});
    runUntil([&] { return *late.service.partialTranscript == "hello"; });
    late.service.finishListening();
    EXPECT_EQ(late.result(), "hello");
    late.service.finishListening();
    late.service.cancel();
}

TEST(LiveListenServiceTest, OneCaptureRunsInTheProcessAndTheNextIsAcceptedAfterIt) {
    Listening first;
    Listening second;
    first.begin();
    second.begin();
    EXPECT_EQ(second.failure(), Kind::busy);
    EXPECT_TRUE(first.service.isListening());
    first.service.cancel();
    EXPECT_TRUE(first.cancelled());
    second.begin();
    second.send({.text = "again", .isFinal = true});
    EXPECT_EQ(second.result(), "again");
}

TEST(LiveListenServiceTest, CancellingTheWaitingTaskEndsTheCapture) {
    Listening listening;
    listening.begin();
    listening.send({.text = "half"});
    listening.scope.cancel();
    EXPECT_FALSE(listening.service.isListening());
    EXPECT_FALSE(LiveListenService::isAnyCaptureRunning());
    EXPECT_GE(listening.log->stops, 1);
}

TEST(LiveListenServiceTest, AStartThatFailsIsThrownAndNoTimerFiresAfterIt) {
    Listening listening({.captureDuration = 30ms, .timeout = 60ms, .silenceInterval = 30ms});
    listening.log->startFailure = std::make_exception_ptr(VoiceInputError(Kind::noInput));
    listening.begin();
    EXPECT_EQ(listening.failure(), Kind::noInput);
    runFor(100ms);
    EXPECT_EQ(listening.log->audioEnds, 0);
}

TEST(LiveListenServiceTest, TheComputersOwnInputIsNotOpenedUnderUnitTests) {
    LiveListenService service;
    EXPECT_THROW(wait(service.listen()), HarnwickError);
    EXPECT_FALSE(service.isListening());
}

TEST(LocalVoiceCaptureTest, WithoutAModelOrForALanguageItDoesNotKnowNothingIsRecorded) {
    for (const auto& options : {LocalVoiceCapture::Options{.models = {"/nonexistent/whisper.bin"}, .language = "en"},
                                LocalVoiceCapture::Options{.models = {}, .language = "xx"}}) {
        LocalVoiceCapture capture(options);
        try {
            wait(capture.authorize());
            ADD_FAILURE() << "authorised";
        } catch (const VoiceInputError& error) {
            EXPECT_EQ(error.kind(), Kind::onDeviceUnavailable);
        }
        EXPECT_THROW(wait(capture.start([](auto) {})), VoiceInputError);
        capture.stop();
        capture.stop();
    }
}

} // namespace
} // namespace Harnwick
