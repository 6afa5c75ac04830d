#include "platform/drives/demo_disc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

#include "platform/system/cp437.hpp"

namespace {

// ---------------------------------------------------------------------------------------------
// Tables: melodies as (pitch, length) with a mark on the note where each lyric line begins,
// one chord per slot, and the accompaniment figure of one bar.

constexpr int TICKS_PER_QUARTER = 12;
constexpr int16_t W = 4 * TICKS_PER_QUARTER;  // whole
constexpr int16_t H = 2 * TICKS_PER_QUARTER;  // half
constexpr int16_t Q = TICKS_PER_QUARTER;      // quarter
constexpr int16_t DQ = Q + Q / 2;             // dotted quarter
constexpr int16_t E = Q / 2;                  // eighth
constexpr int16_t DE = E + E / 2;             // dotted eighth
constexpr int16_t S = Q / 4;                  // sixteenth
// In six-eight the beat is a dotted quarter of 12 ticks.
constexpr int16_t E68 = 4;    // eighth
constexpr int16_t Q68 = 8;    // quarter
constexpr int16_t DQ68 = 12;  // dotted quarter
constexpr int16_t DH68 = 24;  // dotted half

// MIDI note numbers.
constexpr int8_t G3 = 55, C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, C5 = 72;

struct DemoNote {
    int8_t pitch;  // MIDI note number; 0 is a rest
    int16_t ticks;
    bool line = false;  // the next lyric line begins with this note
};

constexpr bool LINE = true;

struct DemoChord {
    int8_t root;     // MIDI number in the octave from C3 (48)
    int8_t seventh;  // semitones above the root, or 0 for a triad
};

constexpr DemoChord CH_C{48, 0};
constexpr DemoChord CH_F{53, 0};
constexpr DemoChord CH_G{55, 0};
constexpr DemoChord CH_G7{55, 10};

enum PartKind : uint8_t {
    PART_BASS_ROOT,       // the chord's root, an octave below the chord
    PART_BASS_ALTERNATE,  // the fifth, or the root when the chord changed since the bar began
    PART_CHORD,           // the triad (and seventh), short and soft
    PART_ARPEGGIO,        // one chord tone
};

struct PatternStep {
    int16_t offset;  // ticks from the start of the bar
    int16_t ticks;
    PartKind kind;
    int8_t tone = 0;    // for an arpeggio: 0 root, 1 third, 2 fifth, 3 seventh (or octave)
    int8_t octave = 0;  // semitones added to an arpeggio tone
};

// Bass on each half bar under a rolling harp figure.
constexpr PatternStep ARPEGGIO_44[] = {
    {0, H, PART_BASS_ROOT},        {24, H, PART_BASS_ROOT},       {0, Q, PART_ARPEGGIO, 0, 0},
    {6, Q, PART_ARPEGGIO, 2, 0},   {12, Q, PART_ARPEGGIO, 0, 12}, {18, Q, PART_ARPEGGIO, 1, 12},
    {24, Q, PART_ARPEGGIO, 0, 12}, {30, Q, PART_ARPEGGIO, 2, 0},  {36, Q, PART_ARPEGGIO, 0, 12},
    {42, Q, PART_ARPEGGIO, 1, 12},
};
// Oom-pah: bass on one and three, chords on two and four.
constexpr PatternStep STRIDE_44[] = {
    {0, H, PART_BASS_ROOT},
    {12, Q, PART_CHORD},
    {24, H, PART_BASS_ALTERNATE},
    {36, Q, PART_CHORD},
};
// Two beats of three eighths: bass on each beat, chord tones between.
constexpr PatternStep LILT_68[] = {
    {0, DQ68, PART_BASS_ROOT},       {4, Q68, PART_ARPEGGIO, 2, 0},   {8, Q68, PART_ARPEGGIO, 0, 12},
    {12, DQ68, PART_BASS_ALTERNATE}, {16, Q68, PART_ARPEGGIO, 1, 12}, {20, Q68, PART_ARPEGGIO, 0, 12},
};

struct Timbre {
    float mod_ratio;    // FM modulator frequency over the note's own
    float index_start;  // modulation index (radians) at the attack...
    float index_end;    // ...falling towards this
    float index_tau;    // seconds
    float attack;       // seconds of linear rise
    float decay_tau;    // seconds of exponential fall towards the sustain level
    float sustain;
    float release;  // seconds from note off to silence
    float vibrato;  // depth as a fraction of the frequency; 0 for none
};

constexpr Timbre CELESTA{4.0f, 1.4f, 0.0f, 0.08f, 0.003f, 0.9f, 0.0f, 0.30f, 0.0f};
constexpr Timbre REED{2.0f, 0.9f, 0.5f, 0.4f, 0.02f, 0.3f, 0.7f, 0.10f, 0.0f};
constexpr Timbre BANJO{1.0f, 3.0f, 0.3f, 0.06f, 0.002f, 0.25f, 0.15f, 0.08f, 0.0f};
constexpr Timbre FLUTE{1.0f, 0.35f, 0.3f, 0.5f, 0.05f, 0.3f, 0.75f, 0.12f, 0.004f};
constexpr Timbre E_PIANO{1.0f, 1.8f, 0.3f, 0.25f, 0.005f, 0.6f, 0.4f, 0.12f, 0.0f};
constexpr Timbre BASS{1.0f, 0.8f, 0.1f, 0.1f, 0.004f, 0.35f, 0.3f, 0.10f, 0.0f};
constexpr Timbre COMP{1.0f, 0.7f, 0.1f, 0.15f, 0.006f, 0.25f, 0.2f, 0.10f, 0.0f};
constexpr Timbre HARP{1.0f, 1.0f, 0.1f, 0.05f, 0.002f, 0.5f, 0.0f, 0.20f, 0.0f};
constexpr Timbre FINALE{1.0f, 1.0f, 0.15f, 0.1f, 0.004f, 0.9f, 0.0f, 0.60f, 0.0f};

// A second or third voice singing the same tune as a round.
struct CanonVoice {
    int16_t delay_ticks;
    int16_t first_pass;  // 0-based pass of the tune where this voice joins
    int8_t octave;       // semitones
    float gain_left, gain_right;
};

struct DemoSong {
    const char* title;
    const char* credit;        // a comment line for the lyrics file
    int32_t samples_per_tick;  // the tempo: 44100 * 60 / (12 * beats per minute)
    int16_t bar_ticks;
    int16_t lead_in_ticks;  // accompaniment alone before the first note
    int8_t transpose;       // semitones, applied to every part
    int16_t passes;         // times the melody table is sung
    const Timbre* lead;
    std::span<const DemoNote> melody;   // one pass; ends on a note, not a rest
    std::span<const DemoChord> chords;  // from the first full bar, one per chord_ticks, over and over
    int16_t chord_ticks;
    std::span<const PatternStep> pattern;
    std::span<const CanonVoice> canons;
    // One per marked note of each pass, in order; or one per marked note, sung again in every pass.
    std::span<const char* const> lyrics;
};

// --- Twinkle, Twinkle, Little Star ---
constexpr DemoNote TWINKLE_NOTES[] = {
    {C4, Q, LINE}, {C4, Q}, {G4, Q}, {G4, Q}, {A4, Q}, {A4, Q}, {G4, H},  //
    {F4, Q, LINE}, {F4, Q}, {E4, Q}, {E4, Q}, {D4, Q}, {D4, Q}, {C4, H},  //
    {G4, Q, LINE}, {G4, Q}, {F4, Q}, {F4, Q}, {E4, Q}, {E4, Q}, {D4, H},  //
    {G4, Q, LINE}, {G4, Q}, {F4, Q}, {F4, Q}, {E4, Q}, {E4, Q}, {D4, H},  //
    {C4, Q, LINE}, {C4, Q}, {G4, Q}, {G4, Q}, {A4, Q}, {A4, Q}, {G4, H},  //
    {F4, Q, LINE}, {F4, Q}, {E4, Q}, {E4, Q}, {D4, Q}, {D4, Q}, {C4, H},
};
constexpr DemoChord TWINKLE_CHORDS[] = {
    CH_C, CH_C,  CH_F, CH_C, CH_F, CH_C,  CH_G, CH_C,  //
    CH_C, CH_G7, CH_C, CH_G, CH_C, CH_G7, CH_C, CH_G,  //
    CH_C, CH_C,  CH_F, CH_C, CH_F, CH_C,  CH_G, CH_C,
};
constexpr const char* TWINKLE_WORDS[] = {
    "Twinkle, twinkle, little star,",   "How I wonder what you are!",     "Up above the world so high,",
    "Like a diamond in the sky.",       "Twinkle, twinkle, little star,", "How I wonder what you are!",
    "When the blazing sun is gone,",    "When he nothing shines upon,",   "Then you show your little light,",
    "Twinkle, twinkle, all the night.", "Twinkle, twinkle, little star,", "How I wonder what you are!",
};

// --- Frère Jacques, as a round ---
constexpr DemoNote JACQUES_NOTES[] = {
    {C4, Q, LINE}, {D4, Q}, {E4, Q}, {C4, Q},                    //
    {C4, Q, LINE}, {D4, Q}, {E4, Q}, {C4, Q},                    //
    {E4, Q, LINE}, {F4, Q}, {G4, H},                             //
    {E4, Q, LINE}, {F4, Q}, {G4, H},                             //
    {G4, E, LINE}, {A4, E}, {G4, E}, {F4, E}, {E4, Q}, {C4, Q},  //
    {G4, E, LINE}, {A4, E}, {G4, E}, {F4, E}, {E4, Q}, {C4, Q},  //
    {C4, Q, LINE}, {G3, Q}, {C4, H},                             //
    {C4, Q, LINE}, {G3, Q}, {C4, H},
};
constexpr DemoChord JACQUES_CHORDS[] = {CH_C};
constexpr CanonVoice JACQUES_CANONS[] = {
    {2 * W, 1, 0, 0.45f, 0.89f},
    {4 * W, 2, -12, 0.89f, 0.45f},
};
constexpr const char* JACQUES_WORDS[] = {
    "Fr\u00e8re Jacques,", "Fr\u00e8re Jacques,", "Dormez vous?",      "Dormez vous?",
    "Sonnez les matines,", "Sonnez les matines,", "Ding, dang, dong.", "Ding, dang, dong.",
};

// --- Oh, Susanna: verse and chorus, starting on a two-eighth pickup ---
constexpr DemoNote SUSANNA_NOTES[] = {
    {C4, E, LINE}, {D4, E},                                                                //
    {E4, E},       {G4, E}, {G4, DE}, {A4, S}, {G4, E}, {E4, E},       {C4, DE}, {D4, S},  //
    {E4, E},       {E4, E}, {D4, E},  {C4, E}, {D4, Q}, {C4, E, LINE}, {D4, E},            //
    {E4, E},       {G4, E}, {G4, DE}, {A4, S}, {G4, E}, {E4, E},       {C4, DE}, {D4, S},  //
    {E4, E},       {E4, E}, {D4, E},  {D4, E}, {C4, H},                                    //
    {F4, Q, LINE}, {F4, Q}, {A4, DQ}, {A4, E},                                             //
    {G4, E},       {G4, E}, {E4, E},  {C4, E}, {D4, Q}, {C4, E, LINE}, {D4, E},            //
    {E4, E},       {G4, E}, {G4, DE}, {A4, S}, {G4, E}, {E4, E},       {C4, DE}, {D4, S},  //
    {E4, E},       {E4, E}, {D4, E},  {D4, E}, {C4, Q},
};
constexpr DemoChord SUSANNA_CHORDS[] = {
    CH_C, CH_C, CH_C, CH_G, CH_C, CH_C, CH_G7, CH_C,  //
    CH_F, CH_F, CH_C, CH_G, CH_C, CH_C, CH_G7, CH_C,
};
constexpr const char* SUSANNA_WORDS[] = {
    "I come from Alabama with my banjo on my knee,",
    "I'm going to Louisiana, my true love for to see.",
    "Oh, Susanna, oh don't you cry for me,",
    "For I come from Alabama with my banjo on my knee.",
    "It rained all night the day I left, the weather it was dry,",
    "The sun so hot I froze to death; Susanna, don't you cry.",
    "Oh, Susanna, oh don't you cry for me,",
    "For I come from Alabama with my banjo on my knee.",
};

// --- Row, Row, Row Your Boat, as a round in six-eight ---
constexpr DemoNote ROW_NOTES[] = {
    {C4, DQ68, LINE}, {C4, DQ68},                                               //
    {C4, Q68},        {D4, E68},  {E4, DQ68},                                   //
    {E4, Q68, LINE},  {D4, E68},  {E4, Q68},  {F4, E68},                        //
    {G4, DH68},                                                                 //
    {C5, E68, LINE},  {C5, E68},  {C5, E68},  {G4, E68}, {G4, E68}, {G4, E68},  //
    {E4, E68},        {E4, E68},  {E4, E68},  {C4, E68}, {C4, E68}, {C4, E68},  //
    {G4, Q68, LINE},  {F4, E68},  {E4, Q68},  {D4, E68},                        //
    {C4, DH68},
};
constexpr DemoChord ROW_CHORDS[] = {CH_C};
constexpr CanonVoice ROW_CANONS[] = {
    {2 * DH68, 1, 0, 0.45f, 0.89f},
    {4 * DH68, 2, -12, 0.89f, 0.45f},
};
constexpr const char* ROW_WORDS[] = {
    "Row, row, row your boat,",
    "Gently down the stream.",
    "Merrily, merrily, merrily, merrily,",
    "Life is but a dream.",
};

// --- Mary Had a Little Lamb ---
constexpr DemoNote MARY_NOTES[] = {
    {E4, Q, LINE}, {D4, Q}, {C4, Q}, {D4, Q},        //
    {E4, Q},       {E4, Q}, {E4, H},                 //
    {D4, Q, LINE}, {D4, Q}, {D4, H},                 //
    {E4, Q},       {G4, Q}, {G4, H},                 //
    {E4, Q, LINE}, {D4, Q}, {C4, Q}, {D4, Q},        //
    {E4, Q},       {E4, Q}, {E4, Q}, {E4, Q, LINE},  //
    {D4, Q},       {D4, Q}, {E4, Q}, {D4, Q},        //
    {C4, W},
};
constexpr DemoChord MARY_CHORDS[] = {CH_C, CH_C, CH_G, CH_C, CH_C, CH_C, CH_G7, CH_C};
constexpr const char* MARY_WORDS[] = {
    "Mary had a little lamb,",       "Little lamb, little lamb,",      "Mary had a little lamb,",
    "Its fleece was white as snow.", "And everywhere that Mary went,", "Mary went, Mary went,",
    "Everywhere that Mary went,",    "The lamb was sure to go.",
};

constexpr DemoSong SONGS[] = {
    {.title = "Twinkle, Twinkle, Little Star",
     .credit = "; Words: Jane Taylor, 1806. Tune: traditional French air.",
     .samples_per_tick = 2100,
     .bar_ticks = W,
     .lead_in_ticks = W,
     .transpose = 2,
     .passes = 2,
     .lead = &CELESTA,
     .melody = TWINKLE_NOTES,
     .chords = TWINKLE_CHORDS,
     .chord_ticks = H,
     .pattern = ARPEGGIO_44,
     .canons = {},
     .lyrics = TWINKLE_WORDS},
    {.title = "Fr\u00e8re Jacques",
     .credit = "; Words and tune: traditional French round.",
     .samples_per_tick = 1750,
     .bar_ticks = W,
     .lead_in_ticks = W,
     .transpose = 5,
     .passes = 3,
     .lead = &REED,
     .melody = JACQUES_NOTES,
     .chords = JACQUES_CHORDS,
     .chord_ticks = W,
     .pattern = ARPEGGIO_44,
     .canons = JACQUES_CANONS,
     .lyrics = JACQUES_WORDS},
    {.title = "Oh, Susanna",
     .credit = "; Words and tune: Stephen Foster, 1848.",
     .samples_per_tick = 1900,
     .bar_ticks = W,
     .lead_in_ticks = W - Q,
     .transpose = 7,
     .passes = 2,
     .lead = &BANJO,
     .melody = SUSANNA_NOTES,
     .chords = SUSANNA_CHORDS,
     .chord_ticks = H,
     .pattern = STRIDE_44,
     .canons = {},
     .lyrics = SUSANNA_WORDS},
    {.title = "Row, Row, Row Your Boat",
     .credit = "; Words and tune: traditional American round, 19th century.",
     .samples_per_tick = 2940,
     .bar_ticks = DH68,
     .lead_in_ticks = 2 * DH68,
     .transpose = 3,
     .passes = 3,
     .lead = &FLUTE,
     .melody = ROW_NOTES,
     .chords = ROW_CHORDS,
     .chord_ticks = DH68,
     .pattern = LILT_68,
     .canons = ROW_CANONS,
     .lyrics = ROW_WORDS},
    {.title = "Mary Had a Little Lamb",
     .credit = "; Words: Sarah Josepha Hale, 1830. Tune: traditional.",
     .samples_per_tick = 2205,
     .bar_ticks = W,
     .lead_in_ticks = W,
     .transpose = 4,
     .passes = 2,
     .lead = &E_PIANO,
     .melody = MARY_NOTES,
     .chords = MARY_CHORDS,
     .chord_ticks = W,
     .pattern = STRIDE_44,
     .canons = {},
     .lyrics = MARY_WORDS},
};
constexpr int SONG_COUNT = static_cast<int>(std::size(SONGS));
constexpr const char* DISC_TITLE = "Tunedek Demo Disc";

constexpr int32_t pass_ticks(const DemoSong& song) {
    int32_t ticks = 0;
    for (const DemoNote& note : song.melody) ticks += note.ticks;
    return ticks;
}

constexpr bool tables_agree() {
    for (const DemoSong& song : SONGS) {
        size_t marks = 0;
        for (const DemoNote& note : song.melody) marks += note.line ? 1 : 0;
        if (song.lyrics.size() != marks && song.lyrics.size() != marks * static_cast<size_t>(song.passes)) return false;
        if (song.melody.empty() || song.melody.back().pitch == 0) return false;
        if (pass_ticks(song) % song.bar_ticks != 0 || song.bar_ticks % song.chord_ticks != 0) return false;
        if (song.chords.empty() || song.pattern.empty()) return false;
    }
    return true;
}
static_assert(tables_agree(), "every marked note needs its lyric line, and every pass whole bars");

// ---------------------------------------------------------------------------------------------
// From the tables to timed notes.

struct SynthNote {
    int64_t start;  // sample from the start of the track
    int64_t off;    // sample where the release begins
    int pitch;      // MIDI number
    const Timbre* timbre;
    float gain_left, gain_right;
};

constexpr int64_t GRID = 32;                 // the envelope is computed every 32 samples and interpolated between
constexpr int64_t ECHO_LEFT_DELAY = 9261;    // 0.21 s
constexpr int64_t ECHO_RIGHT_DELAY = 14553;  // 0.33 s
constexpr int64_t TAIL_SAMPLES = 2 * DEMO_SAMPLE_RATE;
// Chord tones spread from left to right.
constexpr float CHORD_LEFT[] = {0.055f, 0.045f, 0.033f, 0.04f};
constexpr float CHORD_RIGHT[] = {0.033f, 0.045f, 0.055f, 0.04f};

constexpr int64_t release_samples(const Timbre& timbre) {
    return static_cast<int64_t>(timbre.release * DEMO_SAMPLE_RATE + 0.5f);
}

// The first sample after which the note is silent for good.
constexpr int64_t note_active_end(const SynthNote& note) {
    const int64_t length = note.off - note.start + release_samples(*note.timbre);
    return note.start + (length + GRID - 1) / GRID * GRID;
}

// Calls visit(pass, note, tick) for every entry of the melody as the lead sings it.
template <class Visit>
constexpr void for_each_lead_note(const DemoSong& song, Visit&& visit) {
    int64_t tick = song.lead_in_ticks;
    for (int pass = 0; pass < song.passes; ++pass) {
        for (const DemoNote& note : song.melody) {
            visit(pass, note, tick);
            tick += note.ticks;
        }
    }
}

constexpr const DemoChord& chord_at(const DemoSong& song, int64_t tick) {
    const int64_t origin = (song.lead_in_ticks + song.bar_ticks - 1) / song.bar_ticks * song.bar_ticks;
    if (tick < origin) return song.chords[0];
    const auto slot = static_cast<size_t>((tick - origin) / song.chord_ticks);
    return song.chords[slot % song.chords.size()];
}

constexpr int chord_tone(const DemoChord& chord, int tone) {
    switch (tone) {
        case 0:
            return chord.root;
        case 1:
            return chord.root + 4;
        case 2:
            return chord.root + 7;
        default:
            return chord.root + (chord.seventh ? chord.seventh : 12);
    }
}

constexpr bool same_chord(const DemoChord& a, const DemoChord& b) { return a.root == b.root && a.seventh == b.seventh; }

// Calls visit(SynthNote) for every note of every part of the song, in a fixed order.
template <class Visit>
constexpr void for_each_synth_note(const DemoSong& song, Visit&& visit) {
    const int64_t spt = song.samples_per_tick;
    const int64_t tune_end = song.lead_in_ticks + int64_t{song.passes} * pass_ticks(song);
    const int64_t last_ticks = song.melody.back().ticks;
    const int64_t ring = song.bar_ticks / 2;  // the last note of each voice rings on under the final chord

    auto sing = [&](int64_t delay, int first_pass, int octave, const Timbre* timbre, float gain, float left,
                    float right, bool echo) {
        const int last_pass = song.passes - 1;
        const DemoNote* last_note = &song.melody.back();
        for_each_lead_note(song, [&](int pass, const DemoNote& note, int64_t tick) {
            if (pass < first_pass || note.pitch == 0) return;
            const bool final = pass == last_pass && &note == last_note;
            const int64_t start = (tick + delay) * spt;
            int64_t length = note.ticks * spt;
            if (final)
                length += ring * spt;
            else
                length -= length / 10;  // a little air between notes
            const int pitch = note.pitch + song.transpose + octave;
            visit(SynthNote{start, start + length, pitch, timbre, gain * left, gain * right});
            if (echo) {
                visit(SynthNote{start + ECHO_LEFT_DELAY, start + ECHO_LEFT_DELAY + length, pitch, timbre, 0.11f * gain,
                                0.02f * gain});
                visit(SynthNote{start + ECHO_RIGHT_DELAY, start + ECHO_RIGHT_DELAY + length, pitch, timbre,
                                0.02f * gain, 0.09f * gain});
            }
        });
    };
    sing(0, 0, 0, song.lead, 0.34f, 0.72f, 0.69f, true);
    int64_t final_tick = tune_end - last_ticks;
    for (const CanonVoice& canon : song.canons) {
        sing(canon.delay_ticks, canon.first_pass, canon.octave, song.lead, 0.24f, canon.gain_left, canon.gain_right,
             false);
        final_tick = std::max(final_tick, tune_end - last_ticks + canon.delay_ticks);
    }

    // The accompaniment, bar by bar, up to the final chord.
    for (int64_t bar = 0; bar < final_tick; bar += song.bar_ticks) {
        const DemoChord& bar_chord = chord_at(song, bar);
        int step_number = 0;
        for (const PatternStep& step : song.pattern) {
            const int64_t tick = bar + step.offset;
            if (tick >= final_tick) continue;
            const DemoChord& chord = chord_at(song, tick);
            const int64_t start = tick * spt;
            const int64_t off = start + step.ticks * spt;
            const int shift = song.transpose;
            switch (step.kind) {
                case PART_BASS_ROOT:
                    visit(SynthNote{start, off, chord.root - 12 + shift, &BASS, 0.21f, 0.21f});
                    break;
                case PART_BASS_ALTERNATE: {
                    const int bass = same_chord(chord, bar_chord) ? chord.root + 7 - 12 : chord.root - 12;
                    visit(SynthNote{start, off, bass + shift, &BASS, 0.21f, 0.21f});
                    break;
                }
                case PART_CHORD: {
                    const int tones = chord.seventh ? 4 : 3;
                    for (int t = 0; t < tones; ++t)
                        visit(
                            SynthNote{start, off, chord_tone(chord, t) + shift, &COMP, CHORD_LEFT[t], CHORD_RIGHT[t]});
                    break;
                }
                case PART_ARPEGGIO: {
                    const bool left = step_number % 2 == 0;
                    visit(SynthNote{start, off, chord_tone(chord, step.tone) + step.octave + shift, &HARP,
                                    left ? 0.075f : 0.055f, left ? 0.055f : 0.075f});
                    break;
                }
            }
            ++step_number;
        }
    }

    // The final chord, slightly rolled, under the last notes.
    const DemoChord& home = chord_at(song, final_tick);
    const int64_t start = final_tick * spt;
    const int64_t off = (final_tick + last_ticks + ring) * spt;
    visit(SynthNote{start, off, home.root - 12 + song.transpose, &FINALE, 0.2f, 0.2f});
    for (int t = 0; t < 4; ++t) {
        const int64_t roll = t * (spt * 3 / 2);
        visit(SynthNote{start + roll, off, chord_tone(home, t) + song.transpose, &FINALE, t % 2 ? 0.05f : 0.07f,
                        t % 2 ? 0.07f : 0.05f});
    }
}

// ---------------------------------------------------------------------------------------------
// Sound.

// sin(2 pi phase / 2^32), to about 1e-4.
inline float sine(uint32_t phase) {
    float t = static_cast<float>(static_cast<int32_t>(phase)) * (1.0f / 2147483648.0f);  // -1..1 is -pi..pi
    if (t > 0.5f)
        t = 1.0f - t;
    else if (t < -0.5f)
        t = -1.0f - t;
    const float t2 = t * t;
    return t * (3.14159265f + t2 * (-5.16771278f + t2 * (2.55016404f + t2 * (-0.59926453f + t2 * 0.08214589f))));
}

struct Shape {
    float amplitude;
    float index;   // FM depth in phase cycles
    float wobble;  // vibrato as a phase offset in cycles
};

// The envelope, the modulation depth and the vibrato `n` samples into a note.
Shape shape_at(const Timbre& t, int64_t n, int64_t off_n, double frequency) {
    const double seconds = static_cast<double>(n) / DEMO_SAMPLE_RATE;
    double amplitude =
        std::min(1.0, seconds / t.attack) * (t.sustain + (1.0 - t.sustain) * std::exp(-seconds / t.decay_tau));
    if (n > off_n) {
        const double u = static_cast<double>(n - off_n) / (t.release * DEMO_SAMPLE_RATE);
        amplitude = u >= 1.0 ? 0.0 : amplitude * (1.0 - u) * (1.0 - u);
    }
    const double index = t.index_end + (t.index_start - t.index_end) * std::exp(-seconds / t.index_tau);
    double wobble = 0;
    if (t.vibrato > 0) {
        constexpr double RATE = 5.5;  // Hz
        const double fade = std::clamp((seconds - 0.15) / 0.3, 0.0, 1.0);
        wobble = fade * t.vibrato * frequency / (2 * std::numbers::pi * RATE) *
                 std::sin(2 * std::numbers::pi * RATE * seconds);
    }
    return Shape{static_cast<float>(amplitude), static_cast<float>(index / (2 * std::numbers::pi)),
                 static_cast<float>(wobble)};
}

// Adds the part of `note` that falls into samples [from, from + count) of the track.
void render_note(const SynthNote& note, int64_t from, int count, float* left, float* right) {
    const int64_t begin = std::max(from, note.start);
    const int64_t end = std::min(from + count, note_active_end(note));
    if (begin >= end) return;
    const Timbre& timbre = *note.timbre;
    const double frequency = 440.0 * std::pow(2.0, (note.pitch - 69) / 12.0);
    const auto step = static_cast<uint32_t>(std::llround(frequency / DEMO_SAMPLE_RATE * 4294967296.0));
    const auto mod_step =
        static_cast<uint32_t>(std::llround(frequency * timbre.mod_ratio / DEMO_SAMPLE_RATE * 4294967296.0));
    const int64_t off_n = note.off - note.start;
    const int64_t n_begin = begin - note.start;
    const int64_t n_end = end - note.start;
    int64_t cell = n_begin / GRID * GRID;
    Shape s1 = shape_at(timbre, cell, off_n, frequency);
    for (; cell < n_end; cell += GRID) {
        const Shape s0 = s1;
        s1 = shape_at(timbre, cell + GRID, off_n, frequency);
        const int64_t a = std::max(n_begin, cell);
        const int64_t b = std::min(n_end, cell + GRID);
        for (int64_t n = a; n < b; ++n) {
            const float f = static_cast<float>(n - cell) * (1.0f / GRID);
            const float amplitude = s0.amplitude + (s1.amplitude - s0.amplitude) * f;
            const float index = s0.index + (s1.index - s0.index) * f;
            const float wobble = s0.wobble + (s1.wobble - s0.wobble) * f;
            const auto un = static_cast<uint32_t>(n);
            const float modulator = sine(un * mod_step);
            const float offset = (index * modulator + wobble) * 4294967296.0f;
            const float v = amplitude * sine(un * step + static_cast<uint32_t>(static_cast<int64_t>(offset)));
            const int64_t i = n + note.start - from;
            left[i] += v * note.gain_left;
            right[i] += v * note.gain_right;
        }
    }
}

constexpr float OUTPUT_SCALE = 32767.0f * 0.95f;
constexpr int CHUNK = 8 * DEMO_SAMPLES_PER_FRAME;

int16_t to_sample(float v) {
    const long s = std::lrintf(v * OUTPUT_SCALE);
    return static_cast<int16_t>(std::clamp(s, -32768L, 32767L));
}

// Samples [from, from + count) of a song, interleaved stereo.
void render_song(const DemoSong& song, int64_t from, int64_t count, int16_t* out) {
    float left[CHUNK];
    float right[CHUNK];
    while (count > 0) {
        const int n = static_cast<int>(std::min<int64_t>(count, CHUNK));
        std::fill_n(left, n, 0.0f);
        std::fill_n(right, n, 0.0f);
        for_each_synth_note(song, [&](const SynthNote& note) { render_note(note, from, n, left, right); });
        for (int i = 0; i < n; ++i) {
            out[2 * i] = to_sample(left[i]);
            out[2 * i + 1] = to_sample(right[i]);
        }
        out += 2 * n;
        from += n;
        count -= n;
    }
}

constexpr int32_t song_frames(const DemoSong& song) {
    int64_t end = 0;
    for_each_synth_note(song, [&](const SynthNote& note) { end = std::max(end, note_active_end(note)); });
    return static_cast<int32_t>((end + TAIL_SAMPLES + DEMO_SAMPLES_PER_FRAME - 1) / DEMO_SAMPLES_PER_FRAME);
}

// Red Book starts of tracks 1..N, then the lead-out.
constexpr std::array<int32_t, SONG_COUNT + 1> disc_layout() {
    std::array<int32_t, SONG_COUNT + 1> starts{};
    starts[0] = 150;
    for (int k = 0; k < SONG_COUNT; ++k) starts[k + 1] = starts[k] + song_frames(SONGS[k]);
    return starts;
}
constexpr std::array<int32_t, SONG_COUNT + 1> LAYOUT = disc_layout();

// ---------------------------------------------------------------------------------------------
// Library files.

std::string crlf_file(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += utf8_to_cp437(line) + "\r\n";
    return bytes;
}

std::vector<std::string> lyrics_lines(const DemoSong& song) {
    std::vector<std::string> lines = {std::string("; TITLE: ") + song.title, std::string("; CD   : ") + DISC_TITLE,
                                      song.credit, "; ------"};
    size_t next = 0;
    for_each_lead_note(song, [&](int, const DemoNote& note, int64_t tick) {
        if (!note.line) return;
        const int64_t frame = tick * song.samples_per_tick / DEMO_SAMPLES_PER_FRAME;
        char time[24];
        std::snprintf(time, sizeof time, "%8lld ", static_cast<long long>(frame));
        lines.push_back(time + std::string(song.lyrics[next++ % song.lyrics.size()]));
    });
    return lines;
}

}  // namespace

int demo_track_count() { return SONG_COUNT; }

std::vector<int32_t> demo_track_starts_redbook() {
    const auto& layout = LAYOUT;
    return std::vector<int32_t>(layout.begin(), layout.end() - 1);
}

int32_t demo_leadout_redbook() { return LAYOUT.back(); }

void demo_render(int32_t redbook_frame, int32_t frame_count, int16_t* stereo_out) {
    const auto& layout = LAYOUT;
    int64_t frame = redbook_frame;
    int64_t left = std::max(frame_count, 0);
    while (left > 0) {
        // The run of frames up to the next track boundary (or to the end of the request).
        int track = -1;
        int64_t boundary = frame < layout[0] ? layout[0] : INT64_MAX;
        for (int k = 0; k < SONG_COUNT; ++k) {
            if (frame >= layout[k] && frame < layout[k + 1]) {
                track = k;
                boundary = layout[k + 1];
            }
        }
        const int64_t run = std::min(left, boundary - frame);
        if (track < 0) {
            std::fill_n(stereo_out, run * DEMO_SAMPLES_PER_FRAME * 2, int16_t{0});
        } else {
            render_song(SONGS[track], (frame - layout[track]) * DEMO_SAMPLES_PER_FRAME, run * DEMO_SAMPLES_PER_FRAME,
                        stereo_out);
        }
        stereo_out += run * DEMO_SAMPLES_PER_FRAME * 2;
        frame += run;
        left -= run;
    }
}

const char* demo_disc_title() { return DISC_TITLE; }

const char* demo_track_title(int track) { return track >= 1 && track <= SONG_COUNT ? SONGS[track - 1].title : ""; }

std::vector<std::pair<std::string, std::string>> demo_library_files() {
    const auto& layout = LAYOUT;
    char idnum[16];
    std::snprintf(idnum, sizeof idnum, "%06d", (layout.back() - layout.front()) % 1000000);
    const std::string stem = std::string("CD") + idnum;

    // Title, track titles, and an empty PlayList line: no programme, so the PlayList is all
    // tracks in disc order.
    std::vector<std::string> info = {DISC_TITLE};
    for (const DemoSong& song : SONGS) info.push_back(song.title);
    info.push_back("");

    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(stem + ".CD", crlf_file(info));
    for (int k = 0; k < SONG_COUNT; ++k) {
        char extension[8];
        std::snprintf(extension, sizeof extension, ".T%02d", (k + 1) % 100);
        files.emplace_back(stem + extension, crlf_file(lyrics_lines(SONGS[k])));
    }
    return files;
}
