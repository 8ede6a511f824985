#pragma once

#include <array>

// One factory program: a complete setting of one unit (four knobs, three selectors).
struct Preset
{
    const char* name;        // UTF-8, as the host and the program box show it
    const char* description; // UTF-8, one line shown by the editor
    float input;             // plain values on the 0..10.5 knob scale
    float attack;
    float release;
    float output;
    int ratio;               // choice indexes
    int audio;
    int detector;
};

inline constexpr std::array<Preset, 21> kPresets { {
    { "Init 5-5-5-5", "Il punto di partenza del manuale: 6:1, tutto a 5", 5.0f, 5.0f, 5.0f, 5.0f, 4, 0, 0 },
    { "Velda", "Matura e avvolgente: opto lento, 2a armonica calda, Det HP", 6.5f, 9.0f, 1.0f, 3.7f, 5, 2, 1 },
    { "Cougar", "Aggressiva: 20:1 che afferra, Dist 3 e Band Emphasis sulle medio-alte", 7.5f, 2.5f, 2.5f, 5.0f, 6, 4, 2 },
    { "Teen", "Leggera e fresca: 2:1 over-easy, pulita, HP su audio e detector", 6.0f, 7.0f, 3.0f, 4.85f, 1, 1, 1 },
    { "Voce", "6:1, attacco 5, rilascio 4, HP su audio e detector", 6.0f, 5.0f, 4.0f, 4.6f, 4, 1, 1 },
    { "Voce tagliente", "Band Emphasis per i passaggi acuti e penetranti", 6.0f, 5.0f, 4.0f, 4.5f, 4, 0, 3 },
    { "Basso", "4:1, attacco 5, rilascio 4, Dist 2", 6.0f, 5.0f, 4.0f, 4.7f, 3, 2, 0 },
    { "Chitarra acustica", "6:1, input 7, attacco 2, rilascio 5: suono 'vetroso', plettro attenuato", 7.0f, 2.0f, 5.0f, 4.8f, 4, 1, 1 },
    { "Chitarra solista", "Band Emphasis: tira su le note basse, trattiene le acute", 6.0f, 2.0f, 5.0f, 5.4f, 4, 0, 2 },
    { "Pianoforte", "Attacco 5, rilascio 5: morso e poi corpo", 6.0f, 5.0f, 5.0f, 4.75f, 4, 0, 0 },
    { "Batteria", "Rullante / cassa / tom: 3:1, attacco 5, rilascio 5", 6.0f, 5.0f, 5.0f, 4.9f, 2, 0, 0 },
    { "Cassa opto", "10:1 Opto, attacco 10, rilascio 0, Det HP", 6.0f, 10.0f, 0.0f, 3.65f, 5, 0, 1 },
    { "Room Nuke", "Microfoni d'ambiente: Nuke, input 10, rilascio 2.5, 15-20 dB di riduzione", 10.0f, 6.0f, 2.5f, 3.9f, 7, 0, 0 },
    { "Room grunge", "20:1 sbattuto con Dist 3", 10.0f, 5.0f, 3.0f, 3.8f, 6, 4, 0 },
    { "Opto classico", "Modelli opto a valvole: 10:1, attacco 10, rilascio 0, Det HP", 6.0f, 10.0f, 0.0f, 3.6f, 5, 0, 1 },
    { "Over Easy 2:1", "Stile VCA anni '70: 2:1, attacco 9, rilascio 2", 6.0f, 9.0f, 2.0f, 4.4f, 1, 0, 0 },
    { "FET 6:1", "Stile FET: 6:1, attacco 2, rilascio 4", 6.0f, 2.0f, 4.0f, 4.9f, 4, 0, 0 },
    { "Vari-Mu", "Stile IGFET d'epoca: 6:1, attacco 4, rilascio 4", 6.0f, 4.0f, 4.0f, 4.7f, 4, 0, 0 },
    { "Nastro", "Digitale come nastro: 2:1 con Dist 3, 1-3 dB di riduzione", 5.5f, 2.0f, 2.0f, 5.1f, 1, 4, 0 },
    { "Nastro saturo", "Rapporto alto, Dist 3, 1-5 dB di riduzione", 6.5f, 2.0f, 2.0f, 4.6f, 4, 4, 0 },
    { "Calore 1:1", "Nessuna compressione, solo i circuiti di calore in Dist 2", 5.0f, 5.0f, 5.0f, 3.9f, 0, 2, 0 },
} };

// Index of the program row nearest to `index` (below 0 gives 0, past the end gives the last row).
constexpr int clampPresetIndex (int index)
{
    return index < 0 ? 0 : (index >= (int) kPresets.size() ? (int) kPresets.size() - 1 : index);
}
