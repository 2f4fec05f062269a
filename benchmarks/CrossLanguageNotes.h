#pragma once

// Notes written in one language and searched for in another, and searches near a note's subject that none of them
// answers. The rule relative to a search's own scores that the benchmark measures beside the installed bar was set on
// the first set, with the two sets before these; the second played no part in it. LaBSE's bar and rules were set on
// the first set alone.

#include "HeldOutNotes.h"

namespace Harnwick::CrossLanguageNotes {

using HeldOutNotes::Note;
using HeldOutNotes::Search;
using HeldOutNotes::Unrelated;

namespace tuning {

inline constexpr std::array notes = {
    Note{"Déclaration d'impôts", "Envoyer la déclaration de revenus avant le 31 mai, avec les reçus des dons."},
    Note{"Lista de bodas", "Elegir los regalos de la lista en la tienda del centro antes de junio."},
    Note{"Zeitungsabo kündigen", "Das Abonnement der Tageszeitung zum Monatsende schriftlich kündigen."},
    Note{"Porta del garage", "Il telecomando della porta del garage non funziona, chiamare il tecnico."},
    Note{"Lezioni di pianoforte", "Lunedì alle cinque, portare gli spartiti di Bach."},
    Note{"Consulta do dentista", "Marcar a limpeza dos dentes para a próxima semana."},
    Note{"Verhuisdozen", "Twintig dozen en plakband halen voor de verhuizing in maart."},
    Note{"Recette de la ratatouille", "Aubergines, courgettes, poivrons et tomates, cuire doucement une heure."},
    Note{"Vuelo a Lima", "Salida el martes a las diez, facturar dos maletas."},
    Note{"Winterreifen", "Die Winterreifen im Oktober in der Werkstatt wechseln lassen."},
    Note{"Abbonamento in palestra", "Scade a fine mese; chiedere lo sconto per l'anno intero."},
    Note{"Aniversário da avó", "Comprar flores e um bolo de chocolate para sábado."},
    Note{"Grocery run", "Bread, apples, rice and washing-up liquid."},
    Note{"Réparer le vélo", "Changer la chaîne et regonfler les pneus avant dimanche."},
    Note{"Clases de alemán", "Los jueves por la tarde, repasar los verbos irregulares."},
    Note{"Stromrechnung", "Die Nachzahlung für den Strom bis zum 15. überweisen."},
    Note{"Ricetta del tiramisù", "Mascarpone, savoiardi, caffè forte e cacao amaro."},
    Note{"Passaporte novo", "Levar duas fotografias e o cartão de cidadão ao balcão."},
    Note{"Tuin winterklaar", "Rozen snoeien en de bloembollen planten in november."},
    Note{"Book club", "Read the first half of the novel by Thursday."},
};

inline constexpr std::array searches = {
    Search{"en", "income tax return deadline", "Déclaration d'impôts"},
    Search{"en", "wedding gift list", "Lista de bodas"},
    Search{"en", "cancel the newspaper subscription", "Zeitungsabo kündigen"},
    Search{"en", "garage door remote broken", "Porta del garage"},
    Search{"en", "piano lessons", "Lezioni di pianoforte"},
    Search{"en", "book a dental cleaning", "Consulta do dentista"},
    Search{"en", "moving boxes", "Verhuisdozen"},
    Search{"en", "vegetable stew recipe", "Recette de la ratatouille"},
    Search{"en", "flight to Peru", "Vuelo a Lima"},
    Search{"en", "change to winter tyres", "Winterreifen"},
    Search{"fr", "abonnement à la salle de sport", "Abbonamento in palestra"},
    Search{"de", "Geburtstag der Großmutter", "Aniversário da avó"},
    Search{"es", "lista de la compra", "Grocery run"},
    Search{"de", "Fahrrad reparieren", "Réparer le vélo"},
    Search{"it", "corso di tedesco", "Clases de alemán"},
    Search{"en", "electricity bill", "Stromrechnung"},
    Search{"fr", "recette du tiramisu", "Ricetta del tiramisù"},
    Search{"en", "renew my passport", "Passaporte novo"},
    Search{"en", "get the garden ready for winter", "Tuin winterklaar"},
    Search{"es", "club de lectura", "Book club"},
};

/// Each near a note's subject, and answered by none.
inline constexpr std::array unrelated = {
    Unrelated{"en", "car battery dead in the cold"},  Unrelated{"en", "guitar lessons for adults"},
    Unrelated{"en", "property tax on a second home"}, Unrelated{"en", "divorce lawyer fees"},
    Unrelated{"en", "how to fix a flat car tyre"},    Unrelated{"de", "Zeitung von gestern lesen"},
    Unrelated{"fr", "billets de train pour Lyon"},    Unrelated{"es", "receta de paella"},
    Unrelated{"en", "orthodontist for children"},     Unrelated{"en", "selling the old house"},
};

} // namespace tuning

namespace heldOut {

inline constexpr std::array notes = {
    Note{"Renouveler la carte d'identité", "Prendre rendez-vous à la mairie et apporter une photo récente."},
    Note{"Fiesta sorpresa", "Invitar a los compañeros del trabajo el viernes a las ocho."},
    Note{"Heizung entlüften", "Vor dem Winter alle Heizkörper im Haus entlüften."},
    Note{"Vaccino del gatto", "Portare il gatto dal veterinario per il richiamo annuale."},
    Note{"Seguro do carro", "Comparar três propostas antes de renovar em abril."},
    Note{"Belastingaangifte", "De aangifte inkomstenbelasting voor 1 mei indienen."},
    Note{"Liste de cadeaux de Noël", "Un puzzle pour Léa, des gants pour papa, un livre pour Jules."},
    Note{"Alquiler del piso", "Pagar el alquiler el día cinco y pedir el recibo al casero."},
    Note{"Kinderbetreuung", "Babysitter für Samstagabend fragen, die Kinder essen um sechs."},
    Note{"Corso di fotografia", "Il martedì sera, portare la macchina e il treppiede."},
    Note{"Receita de feijoada", "Feijão preto, carne seca, linguiça e couve, cozinhar quatro horas."},
    Note{"Fietsverlichting", "Nieuwe lampjes voor de fiets kopen voor de donkere maanden."},
    Note{"Ménage de printemps", "Laver les vitres, trier les placards et aérer les matelas."},
    Note{"Entrevista de trabajo", "Preparar ejemplos de proyectos y llegar diez minutos antes."},
    Note{"Kühlschrank abtauen", "Das Gefrierfach einmal im Monat abtauen und reinigen."},
    Note{"Bolletta del gas", "Pagare la bolletta del gas entro il venti del mese."},
    Note{"Viagem aos Açores", "Voo em julho, alugar um carro e ver as lagoas."},
    Note{"Sinterklaas surprise", "Een gedicht schrijven en een cadeautje inpakken voor vijf december."},
    Note{"Cours de yoga", "Le mercredi matin, apporter le tapis et une bouteille d'eau."},
    Note{"Vacunas del bebé", "La vacuna de los seis meses en el centro de salud."},
    Note{"Balkonpflanzen", "Geranien und Kräuter im Mai auf den Balkon stellen."},
    Note{"Riparare la lavatrice", "Perde acqua dal fondo; chiamare l'assistenza in garanzia."},
    Note{"Mudança de casa", "Contratar a empresa de mudanças e desligar a luz da casa velha."},
    Note{"Hardlopen", "Drie keer per week vijf kilometer rond het park."},
    Note{"Plumbing estimate", "Ask two plumbers to quote for the new shower."},
    Note{"Rendez-vous chez l'ophtalmo", "Contrôle de la vue le 14, apporter les anciennes lunettes."},
    Note{"Préstamo hipotecario", "Comparar el tipo fijo y el variable con dos bancos."},
    Note{"Steuerberater", "Die Belege für die Steuererklärung zum Steuerberater bringen."},
    Note{"Matrimonio di Giulia", "Comprare il regalo dalla lista e prenotare l'albergo."},
    Note{"Curso de inglês", "Aulas à segunda e à quarta, fazer os exercícios do livro."},
};

inline constexpr std::array searches = {
    Search{"en", "renew my identity card", "Renouveler la carte d'identité"},
    Search{"en", "surprise party for colleagues", "Fiesta sorpresa"},
    Search{"en", "bleed the radiators", "Heizung entlüften"},
    Search{"en", "cat vaccination at the vet", "Vaccino del gatto"},
    Search{"en", "car insurance renewal", "Seguro do carro"},
    Search{"en", "file the income tax return", "Belastingaangifte"},
    Search{"en", "Christmas presents for the family", "Liste de cadeaux de Noël"},
    Search{"en", "pay the flat rent", "Alquiler del piso"},
    Search{"en", "babysitter on Saturday night", "Kinderbetreuung"},
    Search{"en", "photography class", "Corso di fotografia"},
    Search{"en", "black bean stew recipe", "Receita de feijoada"},
    Search{"en", "bike lights", "Fietsverlichting"},
    Search{"en", "spring cleaning", "Ménage de printemps"},
    Search{"en", "job interview preparation", "Entrevista de trabajo"},
    Search{"en", "defrost the freezer", "Kühlschrank abtauen"},
    Search{"en", "gas bill due", "Bolletta del gas"},
    Search{"en", "trip to the Azores", "Viagem aos Açores"},
    Search{"de", "Weihnachtsgedicht und Geschenk", "Sinterklaas surprise"},
    Search{"es", "clase de yoga", "Cours de yoga"},
    Search{"fr", "vaccins du bébé", "Vacunas del bebé"},
    Search{"it", "piante per il balcone", "Balkonpflanzen"},
    Search{"fr", "machine à laver en panne", "Riparare la lavatrice"},
    Search{"es", "mudanza de casa", "Mudança de casa"},
    Search{"de", "Joggen im Park", "Hardlopen"},
    Search{"fr", "devis du plombier", "Plumbing estimate"},
    Search{"en", "eye test appointment", "Rendez-vous chez l'ophtalmo"},
    Search{"en", "mortgage loan offers", "Préstamo hipotecario"},
    Search{"en", "receipts for the tax adviser", "Steuerberater"},
    Search{"en", "Giulia's wedding", "Matrimonio di Giulia"},
    Search{"de", "Englischkurs", "Curso de inglês"},
};

/// Each near a note's subject, and answered by none.
inline constexpr std::array unrelated = {
    Unrelated{"en", "passport photo booth near the station"},
    Unrelated{"en", "dog vaccination schedule"},
    Unrelated{"en", "boiler making a loud noise"},
    Unrelated{"en", "motorbike insurance for beginners"},
    Unrelated{"en", "how to clean suede shoes"},
    Unrelated{"fr", "cours de danse pour enfants"},
    Unrelated{"de", "Büromöbel bestellen"},
    Unrelated{"es", "receta de tortilla de patatas"},
    Unrelated{"en", "electric car charging stations"},
    Unrelated{"en", "history of the bicycle"},
};

} // namespace heldOut

} // namespace Harnwick::CrossLanguageNotes
