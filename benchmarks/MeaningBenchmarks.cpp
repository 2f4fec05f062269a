#include "Core/Settings/SettingsStore.h"
#include "CrossLanguageNotes.h"
#include "Features/LibraryIndex/LibraryIndexService.h"
#include "Features/LibraryIndex/ResultJudge.h"
#include "Features/LibraryIndex/SemanticPageSearchService.h"
#include "Features/LibraryIndex/SemanticSearchService.h"
#include "Features/Retrieval/Chunker.h"
#include "HeldOutNotes.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Device/Device.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "SecondHeldOutNotes.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <llama.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <ranges>

// Finding by meaning with the installed model: indexing the library against the model alone, the history search over
// the index of 100,000 pages, and Semantic Find on pages of 10,000 and 100,000 characters against llama.cpp's own
// throughput on the same processors (run it as `taskset -c 0-3` for four). Each records the longest wait of the main
// loop. Then the notes that searches in other words and other languages find, with each model that could be installed.

namespace Harnwick {
namespace {

/// Runs the task on the main loop and returns its result and how long it took.
template <typename T>
std::pair<T, Duration> timed(Task<T> task) {
    const auto start = Date::now();
    auto result = wait(std::move(task), 3600s);
    return {std::move(result), Date::now() - start};
}

bool skipWithoutModel(benchmark::State& state) {
    if (SentenceEmbedder::shared().isAvailable())
        return false;
    state.SkipWithError("The embedding model is not installed.");
    return true;
}

const std::vector<std::string> topics = {
    "sourdough bread that rises overnight",  "winter tyres and the braking distance",
    "a ferry timetable for the islands",     "the history of the printing press",
    "planting tomatoes in a small garden",   "tax returns for the self-employed",
    "repairing a bicycle's rear derailleur", "a walking tour of the old harbour",
    "the migration of swallows in autumn",   "choosing a laptop for programming",
};

std::string sentence(std::size_t number) {
    return fmt::format("Item {} is about {}, with notes kept for later reading.", number,
                       topics[number % topics.size()]);
}

/// 10,000 items: bookmarks, notes, 40 of the chats, 30 of the downloads, of which some are PDFs and some text
/// files, and research projects.
struct Library {
    static constexpr std::size_t bookmarkCount = 6900;
    static constexpr std::size_t noteCount = 2900;
    static constexpr std::size_t chatCount = 60;
    static constexpr std::size_t downloadCount = 40;
    static constexpr std::size_t projectCount = 130;

    Library() {
        settings.storeEmbeddings.set(true);
        store.transaction([&] {
            for (std::size_t number = 0; number < bookmarkCount; ++number)
                store.table<Bookmark>().insert({.urlString = fmt::format("https://site{}.example/page", number),
                                                .title = fmt::format("Site {}", number),
                                                .tags = {"reading", topics[number % topics.size()]}});
            for (std::size_t number = 0; number < noteCount; ++number) {
                std::string markdown;
                for (std::size_t line = 0; line < 4; ++line)
                    markdown += sentence(number + line) + "\n";
                store.table<Note>().insert({.title = fmt::format("Note {}", number), .markdown = markdown});
            }
            for (std::size_t number = 0; number < chatCount; ++number) {
                const auto chat = store.table<AIConversation>().insert(
                    {.title = fmt::format("Chat {}", number), .updatedAt = Date::now() - std::chrono::minutes(number)});
                for (std::size_t turn = 0; turn < 6; ++turn)
                    store.table<AIMessage>().insert({.role = turn % 2 == 0 ? "user" : "assistant",
                                                     .content = sentence(number * 7 + turn),
                                                     .conversation = chat.rowID});
            }
            for (std::size_t number = 0; number < projectCount; ++number)
                research.update(research.createProject(fmt::format("Question {} on {}", number, topics[number % 10])),
                                [&](ResearchProject& project) { project.notes = sentence(number); });
        });
        for (std::size_t number = 0; number < downloadCount; ++number) {
            std::string text;
            while (text.size() < 3000)
                text += sentence(number + text.size()) + " ";
            const auto name = fmt::format("file {}.{}", number,
                                          number % 3 == 0   ? "pdf"
                                          : number % 3 == 1 ? "txt"
                                                            : "zip");
            downloads.saveData(text, name, URL(fmt::format("https://files.example/{}", number)), std::nullopt);
        }
    }

    std::size_t chunkCount() { return store.table<EmbeddingChunk>().count(); }

    /// The stored chunks' texts, a list for each item, as they were handed to the model.
    std::vector<std::vector<std::string>> chunkTexts() {
        std::map<UUID, std::vector<std::pair<std::int64_t, std::string>>> byItem;
        store.table<EmbeddingChunk>().forEach([&](EmbeddingChunk chunk) {
            byItem[chunk.documentID].emplace_back(chunk.chunkNumber, std::move(chunk.text));
        });
        std::vector<std::vector<std::string>> items;
        for (auto& [id, chunks] : byItem) {
            std::ranges::sort(chunks);
            items.push_back(mapped(chunks, [](auto& chunk) { return chunk.second; }));
        }
        return items;
    }

    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store{folder.path() / "store"};
    VectorStore vectors{store};
    RAGEngine rag{vectors, sentenceEmbeddings(), settings};
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    DownloadReservations reservations;
    DownloadManager downloads{store, reservations, folder.path() / "Downloads"};
    ResearchEngine research{store};
    LibraryIndexService service{{.rag = rag,
                                 .vectors = vectors,
                                 .settings = settings,
                                 .bookmarks = bookmarks,
                                 .notes = notes,
                                 .conversations = conversations,
                                 .downloads = downloads,
                                 .research = research}};
};

Task<Duration> embedAlone(std::vector<std::vector<std::string>> items) {
    const auto start = Date::now();
    for (auto& texts : items)
        co_await sentenceEmbeddings().embed(std::move(texts));
    co_return Date::now() - start;
}

void indexALibraryOfTenThousandItems(benchmark::State& state) {
    if (skipWithoutModel(state))
        return;
    Library library;
    // The model is loaded before anything is timed.
    wait(sentenceEmbeddings().embed({"warm"}));
    for (auto _ : state) {
        // Only the runs are watched: reading the chunks back here is no part of them.
        std::optional<StallWatch> watch;
        watch.emplace();
        const auto [count, first] = timed(library.service.ingestLibrary(false));
        const auto firstStall = watch->longestMilliseconds();
        watch.reset();
        const auto chunks = library.chunkCount();
        const auto [alone, unused] = timed(embedAlone(library.chunkTexts()));
        watch.emplace();
        const auto [again, second] = timed(library.service.ingestLibrary(false));
        state.counters["items"] = static_cast<double>(count);
        state.counters["chunks"] = static_cast<double>(chunks);
        state.counters["chunks_after_second_run"] = static_cast<double>(library.chunkCount());
        state.counters["first_run_s"] = first / 1s;
        state.counters["embedder_alone_s"] = alone / 1s;
        state.counters["second_run_s"] = second / 1s;
        state.counters["ratio_first"] = first / alone;
        state.counters["ratio_second"] = second / alone;
        state.counters["longest_stall_ms"] = std::max(firstStall, watch->longestMilliseconds());
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(indexALibraryOfTenThousandItems)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

Embedding randomVector(std::minstd_rand& generator) {
    Embedding vector(SentenceEmbedder::installedModel.dimensions);
    std::ranges::generate(vector, [&] { return std::uniform_real_distribution<float>(-1, 1)(generator); });
    return vector;
}

/// 100,000 visited pages over 60 days, of which half have a second chunk: 150,000 chunks.
void writeHistoryIndex(const Path& file) {
    RecordStore store(file);
    VectorStore vectors(store);
    std::minstd_rand generator;
    const auto now = Date::now();
    constexpr std::size_t pages = 100'000;
    for (std::size_t first = 0; first < pages; first += 1000) {
        std::vector<EmbeddingChunk> chunks;
        for (auto page = first; page < first + 1000; ++page) {
            const auto site = fmt::format("https://site{}.example/", page);
            const auto createdAt = now - std::chrono::hours(page % (60 * 24));
            for (std::int64_t number = 0; number < (page % 2 == 0 ? 2 : 1); ++number)
                chunks.push_back({.documentID = UUID::generate(),
                                  .sourceURLString = site,
                                  .pageTitle = fmt::format("site{}.example", page),
                                  .createdAt = createdAt,
                                  .chunkNumber = number,
                                  .text = sentence(page) + " " + sentence(page + 1) + " " + sentence(page + 2),
                                  .embedding = randomVector(generator),
                                  .kind = "web page",
                                  .embeddingModel = sentenceEmbeddings().modelName()});
        }
        vectors.upsert(chunks);
    }
}

void searchTheHistoryOfOneHundredThousandPages(benchmark::State& state) {
    if (skipWithoutModel(state))
        return;
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    writeHistoryIndex(file);

    // As after a start: the store opened, no vector read, the model not loaded.
    UserDefaults defaults;
    SettingsStore settings{defaults};
    settings.storeEmbeddings.set(true);
    RecordStore store(file);
    VectorStore vectors(store);
    RAGEngine rag(vectors, sentenceEmbeddings(), settings);
    SemanticSearchService history(rag, settings);
    const StallWatch watch;
    const auto [firstHits, first] = timed(history.search("When does the ferry to the islands leave?", std::nullopt));
    state.counters["chunks"] = static_cast<double>(store.table<EmbeddingChunk>().count());
    state.counters["first_search_ms"] = first / 1ms;

    std::vector<double> anyTime;
    std::vector<double> lastWeek;
    for (auto _ : state) {
        const auto query = topics[anyTime.size() % topics.size()];
        anyTime.push_back(timed(history.search(query, std::nullopt)).second / 1ms);
        lastWeek.push_back(timed(history.search(query, Date::now() - std::chrono::days(7))).second / 1ms);
    }
    std::ranges::sort(anyTime);
    std::ranges::sort(lastWeek);
    state.counters["any_time_median_ms"] = anyTime[anyTime.size() / 2];
    state.counters["any_time_worst_ms"] = anyTime.back();
    state.counters["last_7_days_median_ms"] = lastWeek[lastWeek.size() / 2];
    state.counters["last_7_days_worst_ms"] = lastWeek.back();
    state.counters["longest_stall_ms"] = watch.longestMilliseconds();
    benchmark::DoNotOptimize(firstHits);
}
BENCHMARK(searchTheHistoryOfOneHundredThousandPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

/// Fails as a missing model does.
struct NoModel : EmbeddingProvider {
    std::string modelName() const override { return "none"; }
    Task<std::vector<Embedding>> embed(std::vector<std::string>) override {
        throw std::runtime_error("No model.");
        co_return {};
    }
};

/// Paragraphs of five sentences on one topic each, about a passage long.
PageContent pageOf(std::size_t characters) {
    auto page = PageContent::empty(URL("https://example.com/long"), "Long");
    for (std::size_t paragraph = 0; Text::count(page.readerText) < characters; ++paragraph) {
        for (std::size_t line = 0; line < 5; ++line)
            page.readerText += fmt::format("Item {} is about {}, with notes kept for later reading. ",
                                           paragraph * 5 + line, topics[paragraph % topics.size()]);
        page.readerText += "\n\n";
    }
    page.readerText = std::string(Text::prefix(page.readerText, characters));
    return page;
}

/// The model as llama.cpp runs it alone: every processor that the process may use, and decodes of as many whole
/// texts as 2,048 tokens hold, each text its own sequence, cut at 256 tokens as the program cuts them.
class BareEmbedder {
public:
    explicit BareEmbedder(int threads) {
        model_ = llama_model_load_from_file(
            (Directories::resources() / (std::string(SentenceEmbedder::installedModel.id) + ".gguf")).c_str(),
            llama_model_default_params());
        auto parameters = llama_context_default_params();
        parameters.n_ctx = parameters.n_batch = parameters.n_ubatch = batchTokens;
        parameters.n_seq_max = 64;
        parameters.kv_unified = true;
        parameters.embeddings = true;
        parameters.pooling_type = LLAMA_POOLING_TYPE_MEAN;
        parameters.n_threads = parameters.n_threads_batch = threads;
        context_ = llama_init_from_model(model_, parameters);
    }
    ~BareEmbedder() {
        llama_free(context_);
        llama_model_free(model_);
    }
    BareEmbedder(const BareEmbedder&) = delete;
    BareEmbedder& operator=(const BareEmbedder&) = delete;

    /// Returns the tokens embedded.
    std::size_t embed(const std::vector<std::string>& texts) const {
        const auto* vocabulary = llama_model_get_vocab(model_);
        std::vector<std::vector<llama_token>> sequences;
        std::size_t count = 0;
        for (const auto& text : texts) {
            std::vector<llama_token> tokens(text.size() + 8);
            tokens.resize(static_cast<std::size_t>(
                llama_tokenize(vocabulary, text.data(), static_cast<std::int32_t>(text.size()), tokens.data(),
                               static_cast<std::int32_t>(tokens.size()), true, false)));
            if (tokens.size() > 256)
                tokens.erase(tokens.begin() + 255, tokens.end() - 1);
            count += tokens.size();
            sequences.push_back(std::move(tokens));
        }
        for (std::size_t next = 0; next < sequences.size();) {
            auto batch = llama_batch_init(batchTokens, 0, 1);
            for (std::int32_t sequence = 0; next < sequences.size() && sequence < 64 &&
                                            batch.n_tokens + std::ssize(sequences[next]) <= batchTokens;
                 ++sequence, ++next) {
                for (std::size_t position = 0; position < sequences[next].size(); ++position) {
                    const auto index = batch.n_tokens++;
                    batch.token[index] = sequences[next][position];
                    batch.pos[index] = static_cast<llama_pos>(position);
                    batch.n_seq_id[index] = 1;
                    batch.seq_id[index][0] = sequence;
                    batch.logits[index] = 1;
                }
            }
            if (auto* memory = llama_get_memory(context_))
                llama_memory_clear(memory, true);
            const auto failed = llama_decode(context_, batch);
            llama_batch_free(batch);
            if (failed != 0)
                throw std::runtime_error("llama.cpp could not decode the passages.");
        }
        return count;
    }

private:
    static constexpr std::int32_t batchTokens = 2048;
    llama_model* model_ = nullptr;
    llama_context* context_ = nullptr;
};

template <typename Work>
Duration timedWork(Work work) {
    const auto start = Date::now();
    work();
    return Date::now() - start;
}

/// Semantic Find as a person waits for it: from the press to the first result that the screen shows and to the last,
/// with the press as the screen opens, and after the topic was typed; then a second topic on the same page. A first
/// result is a row of the final list: a row that a later part of the page pushes out is not counted.
void findOnAPage(benchmark::State& state) {
    if (skipWithoutModel(state))
        return;
    const auto page = pageOf(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> passages;
    for (auto& passage : Chunker::chunk(page.readerText, SemanticPageSearchService::passageLength,
                                        SemanticPageSearchService::passageOverlap)) {
        if (!Text::isBlank(passage))
            passages.push_back(std::move(passage));
    }
    const std::string topic = "Where can I learn to fix my bike's gears?";
    // What a quick typist takes for a topic of a few words.
    constexpr auto typing = 2s;
    wait(sentenceEmbeddings().embed({"warm"}));
    for (auto _ : state) {
        std::size_t tokens = 0;
        const auto model = timedWork([&] {
            const BareEmbedder bare(Device::processorCount());
            bare.embed({"warm"});
            tokens = bare.embed(passages);
        });
        const auto embedder = timedWork([&] { wait(sentenceEmbeddings().embedWaited(passages), 3600s); });
        // The bare model holds the main thread; the program's own work must not.
        const StallWatch watch;

        const auto press = [&](Duration afterOpening) {
            SemanticPageSearchService service;
            TaskScope screen;
            screen.spawn(service.read(page));
            if (afterOpening > 0s)
                wait(sleepFor(afterOpening));
            const auto start = Date::now();
            std::vector<std::pair<Duration, std::vector<PageExcerpt>>> shown;
            const auto [hits, all] = timed(service.ranked(topic, page, [&](std::vector<PageExcerpt> found) {
                if (!found.empty())
                    shown.emplace_back(Date::now() - start, std::move(found));
            }));
            auto first = all;
            for (const auto& [at, found] : shown) {
                if (std::ranges::any_of(
                        found, [&](const auto& excerpt) { return std::ranges::find(hits, excerpt) != hits.end(); })) {
                    first = at;
                    break;
                }
            }
            const auto [secondHits, second] = timed(service.ranked("Which birds fly south?", page));
            benchmark::DoNotOptimize(secondHits);
            return std::tuple(first, all, second, hits.empty());
        };
        const auto [first, all, second, none] = press(0s);
        const auto [firstTyped, allTyped, secondTyped, noneTyped] = press(typing);
        if (none || noneTyped)
            state.SkipWithError("The topic found nothing.");
        NoModel noModel;
        SemanticPageSearchService withoutModel(noModel);
        const auto [wordHits, words] = timed(withoutModel.ranked("swallows migration autumn", page));
        state.counters["passages"] = static_cast<double>(passages.size());
        state.counters["threads"] = SentenceEmbedder::threadsFor(SentenceEmbedder::Urgency::waited);
        state.counters["model_tokens_per_s"] = static_cast<double>(tokens) / (model / 1s);
        state.counters["model_s"] = model / 1s;
        state.counters["embedder_s"] = embedder / 1s;
        state.counters["embedder_to_model"] = embedder / model;
        state.counters["press_at_opening_first_s"] = first / 1s;
        state.counters["press_at_opening_all_s"] = all / 1s;
        state.counters["press_after_typing_first_s"] = firstTyped / 1s;
        state.counters["press_after_typing_all_s"] = allTyped / 1s;
        state.counters["second_topic_ms"] = second / 1ms;
        state.counters["without_model_ms"] = words / 1ms;
        state.counters["longest_stall_ms"] = watch.longestMilliseconds();
        benchmark::DoNotOptimize(wordHits);
    }
}
BENCHMARK(findOnAPage)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Notes found in other words: short note titles, some over a line of text, and the searches that mean the same in eight
// languages, through the program's own embedding and search, for each model that the program could install.

/// A note's title, searches that ask for it in other words or another language, and what it says under its title.
struct Paraphrases {
    const char* title;
    std::vector<std::pair<const char*, const char*>> searches; // language, words
    const char* body = "";
};

const std::vector<Paraphrases> paraphrases = {
    {"Python tips",
     {{"en", "coding hints"},
      {"en", "programming advice"},
      {"de", "Programmiertipps"},
      {"fr", "conseils de programmation"},
      {"es", "consejos de programación"}}},
    {"Holiday ideas",
     {{"en", "vacation plans"},
      {"de", "Urlaubsideen"},
      {"fr", "idées de vacances"},
      {"es", "ideas para las vacaciones"}}},
    {"Birthday gift list",
     {{"en", "present ideas for a birthday"},
      {"de", "Geschenkideen zum Geburtstag"},
      {"fr", "idées de cadeaux d'anniversaire"},
      {"es", "regalos de cumpleaños"}}},
    {"Weekly grocery list",
     {{"en", "things to buy at the supermarket"},
      {"de", "Einkaufsliste"},
      {"fr", "liste de courses"},
      {"es", "lista de la compra"}}},
    {"Running training plan",
     {{"en", "jogging schedule"},
      {"de", "Trainingsplan zum Laufen"},
      {"fr", "programme d'entraînement de course"},
      {"es", "plan de entrenamiento para correr"}}},
    {"Apartment hunting",
     {{"en", "looking for a flat to rent"},
      {"de", "Wohnungssuche"},
      {"fr", "recherche d'appartement"},
      {"es", "buscar piso de alquiler"}}},
    {"Car repair costs",
     {{"en", "what fixing the vehicle will cost"},
      {"de", "Kosten der Autoreparatur"},
      {"fr", "frais de réparation de la voiture"},
      {"es", "coste de reparar el coche"}}},
    {"Vegetarian recipes",
     {{"en", "meals without meat"},
      {"de", "Gerichte ohne Fleisch"},
      {"fr", "recettes sans viande"},
      {"es", "recetas vegetarianas"}}},
    {"Job interview questions",
     {{"en", "preparing to meet an employer"},
      {"de", "Fragen im Vorstellungsgespräch"},
      {"fr", "questions d'entretien d'embauche"},
      {"es", "preguntas de una entrevista de trabajo"}}},
    {"Tax return deadline",
     {{"en", "when the income tax form is due"},
      {"de", "Frist für die Steuererklärung"},
      {"fr", "date limite de la déclaration d'impôts"},
      {"es", "plazo de la declaración de la renta"}}},
    {"Garden plants for shade",
     {{"en", "flowers that grow without sun"},
      {"de", "Schattenpflanzen für den Garten"},
      {"fr", "plantes d'ombre pour le jardin"},
      {"es", "plantas de sombra para el jardín"}}},
    {"Wedding guest list",
     {{"en", "who to invite to the marriage"},
      {"de", "Gästeliste für die Hochzeit"},
      {"fr", "liste des invités du mariage"},
      {"es", "lista de invitados de la boda"}}},
    {"Headache remedies",
     {{"en", "what helps against a migraine"},
      {"de", "Mittel gegen Kopfschmerzen"},
      {"fr", "remèdes contre le mal de tête"},
      {"es", "remedios para el dolor de cabeza"}}},
    {"Monthly budget",
     {{"en", "spending plan for the month"},
      {"de", "Haushaltsbuch für den Monat"},
      {"fr", "budget du mois"},
      {"es", "presupuesto mensual"}}},
    {"Train tickets to Berlin",
     {{"en", "rail journey to the German capital"},
      {"de", "Zugfahrkarten nach Berlin"},
      {"fr", "billets de train pour Berlin"},
      {"es", "billetes de tren a Berlín"}}},
    // Notes written in another language, and searches in English and a third one.
    {"Rezepte für Kuchen", {{"en", "cake recipes"}, {"fr", "recettes de gâteaux"}, {"es", "recetas de pasteles"}}},
    {"Idées de sortie pour le week-end",
     {{"en", "things to do on the weekend"},
      {"de", "Ausflugsideen fürs Wochenende"},
      {"es", "planes para el fin de semana"}}},
    {"Consejos para dormir mejor",
     {{"en", "tips for better sleep"}, {"de", "besser schlafen"}, {"fr", "conseils pour mieux dormir"}}},
    // Notes with a line under the title, and searches in four more languages.
    {"Piano lessons",
     {{"en", "learning to play the keyboard instrument"}, {"nl", "pianoles"}, {"ja", "ピアノのレッスン"}},
     "Scales for ten minutes, then the prelude; the lesson is on Thursdays."},
    {"Passport renewal",
     {{"en", "getting a new travel document"}, {"pt", "renovar o passaporte"}, {"de", "Reisepass verlängern"}},
     "Two photos, the old passport and the form; the office opens at eight."},
    {"Dog walking rota",
     {{"en", "who takes the dog out"}, {"it", "turni per portare fuori il cane"}},
     "Mornings Tom, evenings me; the vet said no more than an hour."},
    {"Knitting projects",
     {{"en", "things I am making with yarn"}, {"fr", "projets de tricot"}},
     "A grey scarf for Ben, then socks with the leftover wool."},
    {"Weekend in Rome",
     {{"en", "short trip to the Italian capital"}, {"es", "fin de semana en Roma"}, {"ja", "ローマ旅行"}},
     "Hotel near the station; the Vatican museums on Saturday morning."},
    {"Gym routine",
     {{"en", "weight lifting workout"}, {"nl", "trainingsschema voor de sportschool"}, {"pt", "treino na academia"}},
     "Squats, bench press and rows, three sets of eight."},
    {"Printer problems",
     {{"en", "the printer keeps jamming"}, {"de", "Druckerprobleme"}},
     "Paper jams on the second tray; the driver needs an update."},
    {"Recipes for the barbecue",
     {{"en", "what to grill outdoors"}, {"it", "ricette per la grigliata"}},
     "Marinated halloumi, corn on the cob, lamb skewers."},
    {"Spanish vocabulary",
     {{"en", "words to learn in Spanish"}, {"fr", "vocabulaire espagnol"}},
     "Ayer, todavía, aprovechar, la cuenta, el andén."},
    {"Phone contract",
     {{"en", "mobile plan"}, {"nl", "telefoonabonnement"}, {"ja", "携帯電話の契約"}},
     "The current one ends in April; look at offers with 20 GB."},
    {"Window cleaning",
     {{"en", "who cleans the windows"}, {"de", "Fensterputzer"}},
     "He comes every six weeks, 40 euros, paid in cash."},
    {"Savings goals",
     {{"en", "money I want to put aside"}, {"pt", "metas de poupança"}, {"es", "objetivos de ahorro"}},
     "An emergency fund of three months' rent, then a new bike."},
    {"Questions for the doctor",
     {{"en", "what to ask the GP"}, {"it", "domande per il medico"}},
     "Ask about the knee pain and the blood test results."},
    {"Board game night",
     {{"en", "evening of playing games with friends"}, {"nl", "spelletjesavond"}},
     "Friday at Lena's; bring snacks and the new card game."},
    {"Film watchlist",
     {{"en", "movies to see"}, {"fr", "films à regarder"}, {"ja", "見たい映画"}},
     "A Korean thriller, the documentary on glaciers, an old western."},
    {"Laptop backup",
     {{"en", "copying my files to keep them safe"}, {"de", "Datensicherung des Laptops"}},
     "External drive every Sunday; the photos also go to the cloud."},
    {"Notizen zum Elternabend",
     {{"en", "parents' evening at school"}, {"fr", "réunion des parents d'élèves"}},
     "Klassenfahrt im Mai, Kosten etwa 250 Euro."},
    {"Liste de lecture",
     {{"en", "books to read"}, {"es", "libros para leer"}},
     "Deux romans policiers et un essai sur les forêts."},
    {"Compras para la casa",
     {{"en", "things to buy for the home"}, {"it", "acquisti per la casa"}},
     "Cortinas para el salón, una lámpara y perchas."},
    {"Ricette per l'estate",
     {{"en", "summer recipes"}, {"pt", "receitas de verão"}, {"de", "Sommerrezepte"}},
     "Insalata di farro, pomodori ripieni, gelato al limone."},
};

/// Searches that no note answers: whatever they find is noise.
const std::vector<const char*> unrelatedSearches = {
    "the fall of the Roman empire",
    "how volcanoes erupt",
    "Quantenphysik für Anfänger",
    "la météo de demain",
    "historia del arte gótico",
    "copper prices on the stock market",
    "Brückenbau im Mittelalter",
    "la migration des baleines",
    "partido de fútbol de anoche",
    "how bees make honey",
    "the orbit of the moon",
    "Geschichte der Eisenbahn",
    "la photosynthèse des plantes",
    "los planetas del sistema solar",
    "how a diesel engine works",
    "Regeln des Schachspiels",
    "les rois de France",
    "el ciclo del agua",
    "the life of Mozart",
    "chemical elements of the periodic table",
    "the discovery of penicillin",
    "how glaciers form",
    "rules of cricket",
    "the speed of light",
    "Wie entsteht ein Gewitter?",
    "Wale im Nordatlantik",
    "die Pyramiden von Gizeh",
    "Aufstieg und Fall der Hanse",
    "la révolution industrielle",
    "les volcans d'Islande",
    "la vie des fourmis",
    "la conquista de América",
    "cómo funciona un satélite",
    "los dinosaurios del Jurásico",
    "la storia del Rinascimento",
    "come nascono i terremoti",
    "le stelle cadenti",
    "a independência do Brasil",
    "a vida dos polvos",
    "a teoria da relatividade",
    "de Gouden Eeuw",
    "hoe werkt een windmolen",
    "het leven van Rembrandt",
    "恐竜の絶滅",
    "日本の戦国時代",
    "月の満ち欠け",
};

/// Each model that the program could install, as it would be installed: the two of before with their bars, the
/// installed one, e5 with the prefixes it was trained with, whose bar is measured here, and LaBSE, trained on pairs of
/// translated sentences, which pools its first token and puts a dense layer after it. The English MPNet is not
/// among them: llama.cpp has no graph for its relative attention.
const std::vector<SentenceModel> candidates = {
    {.id = "all-MiniLM-L6-v2", .leastSimilarity = 0.12F},
    SentenceEmbedder::installedModel,
    {.id = "paraphrase-multilingual-MiniLM-L12-v2", .leastSimilarity = 0.35F},
    {.id = "e5-small-v2", .passagePrefix = "passage: ", .queryPrefix = "query: ", .leastSimilarity = 1},
    // Its bar is the one of those tried on the tuning set of notes across languages that finds 0.95 of them with the
    // fewest unrelated searches given a row.
    {.id = "LaBSE", .leastSimilarity = 0.55F, .dimensions = 768},
    // Two sizes of a retrieval model of twelve languages that pools its first token, with their bars set as LaBSE's.
    {.id = "granite-embedding-107m-multilingual", .leastSimilarity = 0.69F},
    {.id = "granite-embedding-278m-multilingual", .leastSimilarity = 0.68F, .dimensions = 768},
};

Path candidateFile(const SentenceModel& model) {
    const auto name = std::string(model.id) + ".gguf";
    const auto installed = Directories::resources() / name;
    return std::filesystem::exists(installed) ? installed : Path(HARNWICK_MODEL_CACHE) / name;
}

struct NoteLibrary {
    /// With the titles of `titles` as notes, over the text of `bodies` where it has one.
    NoteLibrary(EmbeddingProvider& embeddings, const std::vector<std::string>& titles,
                const std::vector<std::string>& bodies = {})
        : rag{vectors, embeddings, settings} {
        settings.storeEmbeddings.set(true);
        for (std::size_t index = 0; index < titles.size(); ++index)
            notes.create({.title = titles[index], .markdown = index < bodies.size() ? bodies[index] : ""});
    }

    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store{folder.path() / "store"};
    VectorStore vectors{store};
    RAGEngine rag;
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    DownloadReservations reservations;
    DownloadManager downloads{store, reservations, folder.path() / "Downloads"};
    ResearchEngine research{store};
    LibraryIndexService service{{.rag = rag,
                                 .vectors = vectors,
                                 .settings = settings,
                                 .bookmarks = bookmarks,
                                 .notes = notes,
                                 .conversations = conversations,
                                 .downloads = downloads,
                                 .research = research}};
};

double percentile(std::vector<float> values, double share) {
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

/// The judge of what the screen shows, with the model installed beside the program or the one that set-up keeps; null
/// without either.
ResultJudge* sharedJudge() {
    static const auto judge = [] {
        const auto name = "mDeBERTa-v3-base-xnli-multilingual-nli-2mil7.gguf";
        auto file = Directories::resources() / name;
        if (!std::filesystem::exists(file))
            file = Path(HARNWICK_MODEL_CACHE) / name;
        return std::filesystem::exists(file) ? std::make_unique<ResultJudge>(file) : nullptr;
    }();
    return judge.get();
}

void findNotesInOtherWords(benchmark::State& state, std::size_t candidate) {
    auto model = candidates.at(candidate);
    const auto file = candidateFile(model);
    if (!std::filesystem::exists(file))
        return state.SkipWithError(
            fmt::format("{} is not set up: scripts/setup-models embedding-candidates.", model.id).c_str());

    // The model's own scores: each search with the note that it asks for, and the unrelated searches with every note.
    // The bar that fewer than one in a hundred unrelated pairs reach is measured from the latter.
    std::vector<float> rightScores;
    std::vector<float> unrelatedScores;
    {
        SentenceEmbedder embedder(file, model);
        SentenceEmbeddings embeddings(embedder);
        std::vector<std::string> titles =
            mapped(paraphrases, [](const Paraphrases& note) { return std::string(note.title); });
        std::ranges::copy(topics, std::back_inserter(titles));
        const auto noteVectors = wait(embeddings.embed(titles), 600s);
        for (std::size_t note = 0; note < paraphrases.size(); ++note)
            for (const auto& [language, search] : paraphrases[note].searches)
                rightScores.push_back(cosineSimilarity(wait(embeddings.embedQuery(search), 600s), noteVectors[note]));
        for (const auto* search : unrelatedSearches) {
            const auto vector = wait(embeddings.embedQuery(search), 600s);
            for (const auto& noteVector : noteVectors)
                unrelatedScores.push_back(cosineSimilarity(vector, noteVector));
        }
    }
    const auto bar = static_cast<float>(percentile(unrelatedScores, 0.99));
    if (model.leastSimilarity > 0.99F)
        model.leastSimilarity = bar;
    const auto shareAtLeast = [](const std::vector<float>& scores, float least) {
        return double(std::ranges::count_if(scores, [least](float score) { return score >= least; })) /
               double(scores.size());
    };

    for (auto _ : state) {
        // As installed, and with the bar measured here.
        for (const bool measuredBar : {false, true}) {
            auto description = model;
            if (measuredBar)
                description.leastSimilarity = bar;
            SentenceEmbedder embedder(file, description);
            SentenceEmbeddings embeddings(embedder);
            // The notes searched for, and notes on other things, as a library has them.
            auto titles = mapped(paraphrases, [](const Paraphrases& note) { return std::string(note.title); });
            std::ranges::copy(topics, std::back_inserter(titles));
            NoteLibrary library(embeddings, titles,
                                mapped(paraphrases, [](const Paraphrases& note) { return std::string(note.body); }));
            wait(embeddings.embed({"warm"}), 600s);
            const auto start = Date::now();
            const auto items = wait(library.service.ingestLibrary(false), 3600s);
            const auto perNote = (Date::now() - start) / static_cast<double>(items);

            const auto* suffix = measuredBar ? "_at_measured_bar" : "";
            std::map<std::string, std::pair<int, int>> byLanguage; // found, asked
            int found = 0;
            int first = 0;
            int asked = 0;
            // What the screen shows of it, less the notes that the judge turns down, with the installed bar.
            auto* judge = measuredBar || candidate != 1 ? nullptr : sharedJudge();
            int foundJudged = 0;
            int firstJudged = 0;
            int noisyJudged = 0;
            Duration searching{};
            for (const auto& note : paraphrases) {
                for (const auto& [language, search] : note.searches) {
                    const auto began = Date::now();
                    const auto hits = rerank(search, wait(library.service.search(search), 600s));
                    searching += Date::now() - began;
                    const auto isNote = [&](const RankedChunk& hit) {
                        return hit.chunk.kind == "note" && hit.chunk.pageTitle == note.title;
                    };
                    const bool isFound = std::ranges::any_of(hits, isNote);
                    found += isFound;
                    first += !hits.empty() && isNote(hits.front());
                    if (judge) {
                        const auto shown = wait(judge->judge(search, hits), 600s);
                        if (isFound && !std::ranges::any_of(shown, isNote))
                            std::fprintf(stderr, "judged: \"%s\" lost \"%s\"\n", search, note.title);
                        foundJudged += std::ranges::any_of(shown, isNote);
                        firstJudged += !shown.empty() && isNote(shown.front());
                    }
                    ++asked;
                    auto& [languageFound, languageAsked] = byLanguage[language];
                    languageFound += isFound;
                    ++languageAsked;
                    if (!isFound)
                        std::fprintf(stderr, "%s%s: \"%s\" did not find \"%s\"\n", std::string(model.id).c_str(),
                                     suffix, search, note.title);
                }
            }
            int noisy = 0;
            for (const auto* search : unrelatedSearches) {
                const auto hits = wait(library.service.search(search), 600s);
                noisy += !hits.empty();
                if (judge)
                    noisyJudged += !wait(judge->judge(search, rerank(search, hits)), 600s).empty();
                if (!hits.empty())
                    std::fprintf(stderr, "%s%s: unrelated \"%s\" found \"%s\" at %.3f\n", std::string(model.id).c_str(),
                                 suffix, search, hits.front().chunk.pageTitle.c_str(), hits.front().score);
            }

            state.counters[fmt::format("recall{}", suffix)] = double(found) / asked;
            state.counters[fmt::format("first{}", suffix)] = double(first) / asked;
            for (const auto& [language, counts] : byLanguage)
                state.counters[fmt::format("recall_{}{}", language, suffix)] = double(counts.first) / counts.second;
            state.counters[fmt::format("unrelated_found{}", suffix)] = double(noisy) / double(unrelatedSearches.size());
            state.counters[fmt::format("unrelated_pairs_over{}", suffix)] =
                shareAtLeast(unrelatedScores, description.leastSimilarity);
            state.counters[fmt::format("pairs_over{}", suffix)] =
                shareAtLeast(rightScores, description.leastSimilarity);
            if (judge) {
                state.counters["recall_judged"] = double(foundJudged) / asked;
                state.counters["first_judged"] = double(firstJudged) / asked;
                state.counters["unrelated_found_judged"] = double(noisyJudged) / double(unrelatedSearches.size());
            }
            if (!measuredBar) {
                state.counters["bar"] = description.leastSimilarity;
                state.counters["index_ms_per_note"] = perNote / 1ms;
                state.counters["search_ms"] = searching / 1ms / asked;
            }
        }
    }
    state.counters["measured_bar"] = bar;
    state.counters["lowest_pair"] = std::ranges::min(rightScores);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.SetLabel(std::string(model.id));
}
BENCHMARK_CAPTURE(findNotesInOtherWords, MiniLM_L6, 0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(findNotesInOtherWords, installed_multilingual_MPNet, 1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(findNotesInOtherWords, multilingual_MiniLM_L12, 2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(findNotesInOtherWords, e5_small, 3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(findNotesInOtherWords, LaBSE, 4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(findNotesInOtherWords, granite, 5)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(findNotesInOtherWords, granite_278m, 6)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

/// A set of notes that the index never saw while it was tuned, the searches for them, and searches that none answers.
struct HeldOutSet {
    std::span<const HeldOutNotes::Note> notes;
    std::span<const HeldOutNotes::Search> searches;
    std::span<const HeldOutNotes::Unrelated> unrelated;
};

/// The notes of a held-out set, each a title over a line of text, found by the searches in eight languages through the
/// library index and ranked as the Library Index screen ranks them; the scores that its rows show, against the bar.
void findHeldOutNotes(benchmark::State& state, HeldOutSet set, std::size_t candidate) {
    const auto model = candidates.at(candidate);
    const auto file = candidateFile(model);
    if (!std::filesystem::exists(file))
        return state.SkipWithError(
            fmt::format("{} is not set up: scripts/setup-models embedding-candidates.", model.id).c_str());
    SentenceEmbedder embedder(file, model);
    SentenceEmbeddings embeddings(embedder);
    const auto bar = embeddings.leastSimilarity();
    for (auto _ : state) {
        NoteLibrary library(embeddings, {});
        auto& service = library.service;
        for (const auto& note : set.notes)
            library.notes.create({.title = note.title, .markdown = note.body});
        wait(service.ingestLibrary(false), 3600s);

        std::map<std::string, std::array<int, 3>> byLanguage; // found, first, asked
        float lowestShown = 1;
        int shownUnderBar = 0;
        for (const auto& search : set.searches) {
            const auto hits = rerank(search.words, wait(service.search(search.words), 600s));
            const auto isNote = [&](const RankedChunk& hit) {
                return hit.chunk.kind == "note" && hit.chunk.pageTitle == search.title;
            };
            const auto hit = std::ranges::find_if(hits, isNote);
            auto& [found, first, asked] = byLanguage[search.language];
            found += hit != hits.end();
            first += !hits.empty() && isNote(hits.front());
            ++asked;
            if (hit == hits.end())
                std::fprintf(stderr, "\"%s\" (%s) did not find \"%s\"\n", search.words, search.language, search.title);
            else if (!isNote(hits.front()))
                std::fprintf(stderr, "\"%s\" (%s) found \"%s\" before \"%s\"\n", search.words, search.language,
                             hits.front().chunk.pageTitle.c_str(), search.title);
            for (const auto& shown : hits) {
                lowestShown = std::min(lowestShown, shown.score);
                shownUnderBar += shown.score < bar;
            }
        }
        int noisy = 0;
        for (const auto& search : set.unrelated) {
            const auto hits = wait(service.search(search.words), 600s);
            noisy += !hits.empty();
            if (!hits.empty())
                std::fprintf(stderr, "unrelated \"%s\" found \"%s\" at %.3f\n", search.words,
                             hits.front().chunk.pageTitle.c_str(), hits.front().score);
        }

        std::array<int, 3> all{};
        for (const auto& [language, counts] : byLanguage) {
            for (std::size_t index = 0; index < all.size(); ++index)
                all[index] += counts[index];
            state.counters["found_" + language] = double(counts[0]) / counts[2];
            state.counters["first_" + language] = double(counts[1]) / counts[2];
        }
        state.counters["found"] = double(all[0]) / all[2];
        state.counters["first"] = double(all[1]) / all[2];
        state.counters["unrelated_found"] = noisy;
        state.counters["rows_shown_under_bar"] = shownUnderBar;
        state.counters["lowest_shown_score"] = lowestShown;
    }
    state.counters["bar"] = bar;
    state.SetLabel(std::string(model.id));
}
BENCHMARK_CAPTURE(findHeldOutNotes, first_set,
                  HeldOutSet{HeldOutNotes::notes, HeldOutNotes::searches, HeldOutNotes::unrelated}, 1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(findHeldOutNotes, second_set,
                  HeldOutSet{SecondHeldOutNotes::notes, SecondHeldOutNotes::searches, SecondHeldOutNotes::unrelated}, 1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(findHeldOutNotes, first_set_LaBSE,
                  HeldOutSet{HeldOutNotes::notes, HeldOutNotes::searches, HeldOutNotes::unrelated}, 4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(findHeldOutNotes, second_set_LaBSE,
                  HeldOutSet{SecondHeldOutNotes::notes, SecondHeldOutNotes::searches, SecondHeldOutNotes::unrelated}, 4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

/// A model, and the rules that decide which notes a search shows beside its bar, set for it on the tuning set.
struct CrossLanguageRules {
    std::size_t candidate;
    float standsOut;
    float withinBest;
    float overHubness;
};
constexpr CrossLanguageRules installedRules{
    .candidate = 1, .standsOut = 0.12F, .withinBest = 0.15F, .overHubness = 0.28F};
constexpr CrossLanguageRules labseRules{.candidate = 4, .standsOut = 0.08F, .withinBest = 0.15F, .overHubness = 0.34F};
// The granite models' are LaBSE's.
constexpr CrossLanguageRules graniteRules{
    .candidate = 5, .standsOut = 0.08F, .withinBest = 0.15F, .overHubness = 0.34F};
constexpr CrossLanguageRules largerGraniteRules{
    .candidate = 6, .standsOut = 0.08F, .withinBest = 0.15F, .overHubness = 0.34F};

/// Notes written in one language and searched for in another, and searches near a note's subject that none answers:
/// the rows that the library index shows, and beside them the rows that a rule relative to each search's own scores
/// would show, measured in one run. That rule shows the best note only where it stands out from the next three by
/// `standsOut` and keeps the others within `withinBest` of it, all over the model's bar. A second takes from each
/// note's score half of how near the note stands to its five nearest notes, as a note among many on one subject is
/// near many searches, and shows the notes whose score is then `overHubness` or more.
void findNotesAcrossLanguages(benchmark::State& state, HeldOutSet set, CrossLanguageRules rules) {
    const auto model = candidates.at(rules.candidate);
    const auto file = candidateFile(model);
    if (!std::filesystem::exists(file))
        return state.SkipWithError(
            fmt::format("{} is not set up: scripts/setup-models embedding-candidates.", model.id).c_str());
    const auto [unused, standsOut, withinBest, overHubness] = rules;
    SentenceEmbedder embedder(file, model);
    SentenceEmbeddings embeddings(embedder);
    const auto bar = embeddings.leastSimilarity();
    for (auto _ : state) {
        NoteLibrary library(embeddings, {});
        for (const auto& note : set.notes)
            library.notes.create({.title = note.title, .markdown = note.body});
        wait(library.service.ingestLibrary(false), 3600s);
        // Each note's best score for the search, best first.
        const auto scoresOf = [&](const char* words) {
            const auto hits = wait(
                library.vectors.search(wait(embeddings.embedQuery(words), 600s), embeddings.modelName(), 1000), 600s);
            std::map<std::string, float> best;
            for (const auto& hit : hits)
                best[hit.chunk.pageTitle] = std::max(best[hit.chunk.pageTitle], hit.score);
            std::vector<std::pair<std::string, float>> ranked(best.begin(), best.end());
            std::ranges::sort(ranked, std::greater(), &std::pair<std::string, float>::second);
            return ranked;
        };
        const auto relativeRows = [&](const std::vector<std::pair<std::string, float>>& ranked) {
            std::vector<std::string> rows;
            if (ranked.size() < 2 || ranked.front().second < bar)
                return rows;
            float background = 0;
            const auto others = std::min<std::size_t>(3, ranked.size() - 1);
            for (std::size_t index = 1; index <= others; ++index)
                background += ranked[index].second / static_cast<float>(others);
            if (ranked.front().second - background < standsOut)
                return rows;
            for (const auto& [title, score] : ranked)
                if (score >= bar && score >= ranked.front().second - withinBest)
                    rows.push_back(title);
            return rows;
        };
        // How near each note stands to its five nearest others.
        std::map<std::string, float> hubness;
        {
            const auto chunks = wait(
                library.vectors.search(wait(embeddings.embedQuery("note"), 600s), embeddings.modelName(), 1000), 600s);
            std::map<std::string, std::map<std::string, float>> nearest;
            for (const auto& one : chunks)
                for (const auto& other : chunks)
                    if (one.chunk.pageTitle != other.chunk.pageTitle) {
                        auto& best = nearest[one.chunk.pageTitle][other.chunk.pageTitle];
                        best = std::max(best, cosineSimilarity(one.chunk.embedding, other.chunk.embedding));
                    }
            for (const auto& [title, others] : nearest) {
                std::vector<float> scores;
                for (const auto& [other, score] : others)
                    scores.push_back(score);
                std::ranges::sort(scores, std::greater());
                const auto count = std::min<std::size_t>(5, scores.size());
                for (std::size_t index = 0; index < count; ++index)
                    hubness[title] += scores[index] / static_cast<float>(count);
            }
        }
        const auto hubnessRows = [&](const std::vector<std::pair<std::string, float>>& ranked) {
            std::vector<std::pair<std::string, float>> adjusted;
            for (const auto& [title, score] : ranked)
                if (const auto kept = score - hubness[title] / 2; kept >= overHubness)
                    adjusted.emplace_back(title, kept);
            std::ranges::sort(adjusted, std::greater(), &std::pair<std::string, float>::second);
            return mapped(adjusted, [](const auto& each) { return each.first; });
        };
        // What the screen shows: the rows over the bar, less the notes that the judge finds are not what was searched
        // for.
        auto* judge = rules.candidate == installedRules.candidate ? sharedJudge() : nullptr;
        std::vector<double> judgingMilliseconds;
        int judgedRows = 0;
        const auto judged = [&](const char* words, std::vector<RankedChunk> shown) {
            const auto started = std::chrono::steady_clock::now();
            const auto asked = std::ranges::count_if(shown, [](const RankedChunk& row) {
                return row.chunk.kind == "note" && row.score < ResultJudge::sure;
            });
            auto kept = mapped(wait(judge->judge(words, std::move(shown)), 600s),
                               [](const RankedChunk& row) { return row.chunk.pageTitle; });
            if (asked > 0) {
                judgedRows += int(asked);
                judgingMilliseconds.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            }
            return kept;
        };
        std::array<int, 4> found{};
        std::array<int, 4> first{};
        std::array<int, 4> unrelatedShown{};
        for (const auto& search : set.searches) {
            const auto shown = rerank(search.words, wait(library.service.search(search.words), 600s));
            if (judge) {
                const auto kept = judged(search.words, shown);
                if (std::ranges::find(kept, search.title) == kept.end())
                    std::fprintf(stderr, "judged: \"%s\" (%s) lost \"%s\"\n", search.words, search.language,
                                 search.title);
                found[3] += std::ranges::find(kept, search.title) != kept.end();
                first[3] += !kept.empty() && kept.front() == search.title;
            }
            const auto scores = scoresOf(search.words);
            const auto relative = relativeRows(scores);
            const auto lessHubness = hubnessRows(scores);
            const bool isFound = std::ranges::any_of(shown, [&](const RankedChunk& hit) {
                return hit.chunk.kind == "note" && hit.chunk.pageTitle == search.title;
            });
            found[0] += isFound;
            first[0] += !shown.empty() && shown.front().chunk.pageTitle == search.title;
            found[1] += std::ranges::find(relative, search.title) != relative.end();
            first[1] += !relative.empty() && relative.front() == search.title;
            found[2] += std::ranges::find(lessHubness, search.title) != lessHubness.end();
            first[2] += !lessHubness.empty() && lessHubness.front() == search.title;
            if (!isFound)
                std::fprintf(stderr, "\"%s\" (%s) did not find \"%s\"\n", search.words, search.language, search.title);
        }
        for (const auto& search : set.unrelated) {
            const auto shown = wait(library.service.search(search.words), 600s);
            unrelatedShown[0] += !shown.empty();
            if (judge)
                unrelatedShown[3] += !judged(search.words, rerank(search.words, shown)).empty();
            const auto scores = scoresOf(search.words);
            unrelatedShown[1] += !relativeRows(scores).empty();
            unrelatedShown[2] += !hubnessRows(scores).empty();
            if (!shown.empty())
                std::fprintf(stderr, "unrelated \"%s\" found \"%s\" at %.3f\n", search.words,
                             shown.front().chunk.pageTitle.c_str(), shown.front().score);
        }
        const auto searches = static_cast<double>(set.searches.size());
        for (std::size_t rule = 0; rule < (judge ? 4 : 3); ++rule) {
            const std::string suffix = std::array{"", "_relative", "_less_hubness", "_judged"}[rule];
            state.counters["found" + suffix] = found[rule] / searches;
            state.counters["first" + suffix] = first[rule] / searches;
            state.counters["unrelated_with_a_row" + suffix] = unrelatedShown[rule];
        }
        state.counters["unrelated_searches"] = static_cast<double>(set.unrelated.size());
        if (!judgingMilliseconds.empty()) {
            // Over the searches that asked the judge.
            state.counters["judged_rows_a_search"] = judgedRows / static_cast<double>(judgingMilliseconds.size());
            state.counters["judging_ms_median"] =
                percentile(mapped(judgingMilliseconds, [](double each) { return float(each); }), 0.5);
            state.counters["judging_ms_longest"] = std::ranges::max(judgingMilliseconds);
        }
    }
    state.counters["bar"] = bar;
    state.SetLabel(std::string(model.id));
}
// Each set with the installed model's rules and with each candidate's, named as
// "findNotesAcrossLanguages/held_out_LaBSE".
const bool acrossLanguagesRegistered = [] {
    const std::array sets = {
        std::pair{"tuning", HeldOutSet{CrossLanguageNotes::tuning::notes, CrossLanguageNotes::tuning::searches,
                                       CrossLanguageNotes::tuning::unrelated}},
        std::pair{"held_out", HeldOutSet{CrossLanguageNotes::heldOut::notes, CrossLanguageNotes::heldOut::searches,
                                         CrossLanguageNotes::heldOut::unrelated}},
        std::pair{"first_set", HeldOutSet{HeldOutNotes::notes, HeldOutNotes::searches, HeldOutNotes::unrelated}},
        std::pair{"second_set",
                  HeldOutSet{SecondHeldOutNotes::notes, SecondHeldOutNotes::searches, SecondHeldOutNotes::unrelated}},
    };
    for (const auto& [suffix, rules] :
         {std::pair{"", installedRules}, std::pair{"_LaBSE", labseRules}, std::pair{"_granite", graniteRules},
          std::pair{"_granite_278m", largerGraniteRules}})
        for (const auto& [name, set] : sets)
            benchmark::RegisterBenchmark(
                (std::string("findNotesAcrossLanguages/") + name + suffix).c_str(),
                [set, rules](benchmark::State& state) { findNotesAcrossLanguages(state, set, rules); })
                ->Unit(benchmark::kSecond)
                ->UseRealTime()
                ->Iterations(1);
    return true;
}();

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
