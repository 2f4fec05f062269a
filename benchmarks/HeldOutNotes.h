#pragma once

// Notes as people write them, a title over a line or two, and searches for them in other words in eight languages.
// The library index was tuned on other notes: none of these were seen while it was.

#include <array>

namespace Harnwick::HeldOutNotes {

struct Note {
    const char* title;
    const char* body;
};

struct Search {
    const char* language;
    const char* words;
    const char* title; // of the note that it asks for
};

struct Unrelated {
    const char* language;
    const char* words;
};

inline constexpr std::array notes = {
    Note{"Python tips", "Use a virtual environment for each project and prefer f-strings."},
    Note{"Holiday ideas", "Lisbon in May, or a week of walking in the Dolomites."},
    Note{"Grocery list", "Milk, eggs, spinach, oat flakes, coffee beans."},
    Note{"Car maintenance", "Oil change due at 60,000 km; check the tyre pressure every month."},
    Note{"Wedding gift ideas", "Something for their new kitchen, under 100 euros."},
    Note{"Marathon training plan", "Long run on Sundays, intervals on Wednesdays."},
    Note{"Tax return documents", "Payslips, donation receipts and the insurance statement."},
    Note{"Apartment hunting", "Two rooms near the tram, rent below 1,200 a month."},
    Note{"Birthday party for Mia", "Saturday at three, pizza and a treasure hunt."},
    Note{"Learning Japanese", "Hiragana first, then twenty kanji a week."},
    Note{"Houseplant care", "Water the fern twice a week, the cactus once a month."},
    Note{"Job interview preparation", "Questions about the team, the salary range and the notice period."},
    Note{"Book club picks", "Next month: a novel set in Lagos."},
    Note{"Home office setup", "Standing desk, a second monitor, better light."},
    Note{"Dentist appointment", "Tuesday at 9:30, bring the insurance card."},
    Note{"Baby names", "Short names that work in two languages."},
    Note{"Podcast episode ideas", "Interview a beekeeper; the history of maps."},
    Note{"Garden vegetables", "Tomatoes against the south wall, beans by the fence."},
    Note{"Moving checklist", "Cancel the internet contract, change the address at the bank."},
    Note{"Coffee brewing notes", "18 g to 300 ml, water at 94 degrees."},
    Note{"Guitar practice", "Barre chords for ten minutes a day, then the song."},
    Note{"Running shoes comparison", "Cushioning against weight; try both in the shop."},
    Note{"Bike repair", "Rear brake pads worn, the chain needs oil."},
    Note{"Wines to try", "A dry Riesling and a Rioja Reserva."},
    Note{"Conference talk outline", "Introduction, three case studies, questions."},
    Note{"Insurance renewal", "Compare home insurance offers before March."},
    Note{"Camping gear", "Tent, a sleeping bag rated to 0 °C, a head torch."},
    Note{"Meal prep for the week", "Lentil soup, roasted vegetables, rice."},
    Note{"Cat vaccination", "Booster due in June at the vet."},
    Note{"Bathroom renovation", "New tiles, a walk-in shower, quotes from two plumbers."},
    Note{"Kids' homework schedule", "Maths on Monday, reading every evening."},
    Note{"Photography tips", "Shoot in the golden hour and keep the horizon level."},
    Note{"Electricity bill", "Meter reading 4,512 on 1 March."},
    Note{"Christmas cards", "Send to the grandparents and the neighbours by 15 December."},
    Note{"Language exchange", "Meet Ana on Thursdays, Spanish for English."},
    Note{"Sourdough starter", "Feed it daily with rye flour and keep it warm."},
    Note{"Savings goals", "An emergency fund of three months, then a new laptop."},
    Note{"Volunteer shifts", "The food bank every other Saturday morning."},
    Note{"Flight to Tokyo", "Departure 11:40, window seat, no visa needed."},
    Note{"Yoga routine", "Ten minutes of sun salutations before breakfast."},
};

inline constexpr std::array searches = {
    Search{"en", "coding advice", "Python tips"},
    Search{"en", "vacation plans", "Holiday ideas"},
    Search{"en", "things to buy at the supermarket", "Grocery list"},
    Search{"en", "servicing my vehicle", "Car maintenance"},
    Search{"en", "getting ready for a long-distance race", "Marathon training plan"},
    Search{"en", "papers for the tax office", "Tax return documents"},
    Search{"en", "looking for a flat to rent", "Apartment hunting"},
    Search{"en", "watering indoor plants", "Houseplant care"},
    Search{"de", "Geschenk zur Hochzeit", "Wedding gift ideas"},
    Search{"de", "Vorstellungsgespräch vorbereiten", "Job interview preparation"},
    Search{"de", "Umzug planen", "Moving checklist"},
    Search{"de", "Kaffee zubereiten", "Coffee brewing notes"},
    Search{"de", "Fahrrad reparieren", "Bike repair"},
    Search{"de", "Ausrüstung zum Zelten", "Camping gear"},
    Search{"de", "Impfung für die Katze", "Cat vaccination"},
    Search{"de", "Brot mit Sauerteig backen", "Sourdough starter"},
    Search{"fr", "idées de vacances", "Holiday ideas"},
    Search{"fr", "fête d'anniversaire d'un enfant", "Birthday party for Mia"},
    Search{"fr", "apprendre le japonais", "Learning Japanese"},
    Search{"fr", "rendez-vous chez le dentiste", "Dentist appointment"},
    Search{"fr", "prénoms pour un bébé", "Baby names"},
    Search{"fr", "légumes du potager", "Garden vegetables"},
    Search{"fr", "rénovation de la salle de bain", "Bathroom renovation"},
    Search{"es", "consejos de programación", "Python tips"},
    Search{"es", "plan de comidas para la semana", "Meal prep for the week"},
    Search{"es", "practicar la guitarra", "Guitar practice"},
    Search{"es", "zapatillas para correr", "Running shoes comparison"},
    Search{"es", "vinos para probar", "Wines to try"},
    Search{"es", "ahorrar dinero", "Savings goals"},
    Search{"es", "vuelo a Japón", "Flight to Tokyo"},
    Search{"it", "lista della spesa", "Grocery list"},
    Search{"it", "manutenzione dell'auto", "Car maintenance"},
    Search{"it", "libri per il club di lettura", "Book club picks"},
    Search{"it", "ufficio in casa", "Home office setup"},
    Search{"it", "idee per un podcast", "Podcast episode ideas"},
    Search{"it", "bolletta della luce", "Electricity bill"},
    Search{"it", "esercizi di yoga", "Yoga routine"},
    Search{"pt", "dicas de fotografia", "Photography tips"},
    Search{"pt", "renovar o seguro", "Insurance renewal"},
    Search{"pt", "cartões de Natal", "Christmas cards"},
    Search{"pt", "turnos de voluntariado", "Volunteer shifts"},
    Search{"pt", "apresentação numa conferência", "Conference talk outline"},
    Search{"pt", "trabalhos de casa das crianças", "Kids' homework schedule"},
    Search{"pt", "intercâmbio de idiomas", "Language exchange"},
    Search{"nl", "vakantieplannen", "Holiday ideas"},
    Search{"nl", "boodschappenlijst", "Grocery list"},
    Search{"nl", "verhuizen naar een nieuw huis", "Moving checklist"},
    Search{"nl", "sollicitatiegesprek voorbereiden", "Job interview preparation"},
    Search{"nl", "cadeau voor een bruiloft", "Wedding gift ideas"},
    Search{"nl", "trainingsschema voor hardlopen", "Marathon training plan"},
    Search{"nl", "belastingaangifte", "Tax return documents"},
    Search{"nl", "kamerplanten verzorgen", "Houseplant care"},
    Search{"ja", "プログラミングのコツ", "Python tips"},
    Search{"ja", "休暇の計画", "Holiday ideas"},
    Search{"ja", "買い物リスト", "Grocery list"},
    Search{"ja", "車の点検", "Car maintenance"},
    Search{"ja", "就職の面接の準備", "Job interview preparation"},
    Search{"ja", "引っ越しの準備", "Moving checklist"},
    Search{"ja", "コーヒーの淹れ方", "Coffee brewing notes"},
    Search{"ja", "東京行きの飛行機", "Flight to Tokyo"},
};

inline constexpr std::array unrelated = {
    Unrelated{"en", "how glaciers carve valleys"},
    Unrelated{"de", "Geschichte des Buchdrucks"},
    Unrelated{"fr", "la révolution industrielle en Angleterre"},
    Unrelated{"es", "los dinosaurios del Cretácico"},
    Unrelated{"it", "la caduta dell'impero bizantino"},
    Unrelated{"pt", "a formação dos recifes de coral"},
    Unrelated{"nl", "de geschiedenis van de Gouden Eeuw"},
    Unrelated{"ja", "戦国時代の武将"},
    Unrelated{"en", "the speed of light in a vacuum"},
    Unrelated{"de", "die Entdeckung Amerikas"},
    Unrelated{"fr", "les pyramides d'Égypte"},
    Unrelated{"es", "el origen del universo"},
    Unrelated{"it", "la pittura del Rinascimento"},
    Unrelated{"pt", "o ciclo de vida das estrelas"},
    Unrelated{"nl", "windmolens in de negentiende eeuw"},
    Unrelated{"ja", "量子コンピューターの仕組み"},
    Unrelated{"en", "the rules of cricket"},
    Unrelated{"de", "die Evolution der Wale"},
    Unrelated{"fr", "la structure de l'ADN"},
    Unrelated{"es", "la guerra de independencia de México"},
    Unrelated{"it", "il sistema nervoso dei polpi"},
    Unrelated{"pt", "a história do samba"},
    Unrelated{"nl", "de Tachtigjarige Oorlog"},
    Unrelated{"ja", "富士山の噴火の歴史"},
    Unrelated{"en", "how the moon causes the tides"},
    Unrelated{"de", "der Aufbau eines Atomkerns"},
    Unrelated{"fr", "les opéras de Verdi"},
    Unrelated{"es", "las líneas de Nazca"},
    Unrelated{"it", "l'architettura gotica a Milano"},
    Unrelated{"pt", "o descobrimento do Brasil"},
};

} // namespace Harnwick::HeldOutNotes
