// The objects live in a browser's AudioWorklet: a small C interface over
// the host's Patch, built as a WebAssembly module without JavaScript glue
// (its few system imports are stubs the worklet gives it). The worklet makes
// a patch (objects, cords, messages), chooses which signal outlets it plays
// (summed, each with a gain), then runs one vector at a time and copies the
// output from mx_live_output().
// Only mx_live_run() runs on the audio path: it runs the chain and sums the
// played outlets into a buffer allocated when the patch was made. Messages
// (mx_live_send) are parsed and handled as the host's message thread
// handles them, between two vectors.
#include "builtins/builtins.h"
#include "mx/host.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Played {
    double gain = 1.0;
};

struct Live {
    std::unique_ptr<mx::Patch> patch;
    std::vector<mx::Object*> objects;
    std::vector<std::unique_ptr<Played>> played;
    std::vector<float> output; // one vector, the played outlets summed
    std::string messages;      // printed messages and console lines, for the page
    mx::ChainConfig config;
};

Live live;
char text_area[4096]; // where the page writes the text it passes

mx::Object* object_at(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= live.objects.size()) return nullptr;
    return live.objects[static_cast<std::size_t>(index)];
}

} // namespace

extern "C" {

// The buffer for text handed in (NUL-terminated), 4096 bytes.
char* mx_live_text_area() {
    return text_area;
}

// A new, empty patch at this sample rate and vector size; 0, or -1 for a
// vector size the host refuses.
int mx_live_open(double sample_rate, int vector_size) {
    static bool builtins = false;
    if (!builtins) {
        mxhost::builtins_setup();
        mx::console_set_sink([](const mx::ConsoleLine& line) {
            live.messages +=
                "console: " + std::string(line.error ? "error: " : "") + line.text + "\n";
        });
        builtins = true;
    }
    if (vector_size < 1 || vector_size > 4096) return -1;
    live = Live{};
    mx::set_host_sample_rate(sample_rate);
    live.patch = std::make_unique<mx::Patch>();
    live.config.sample_rate = sample_rate;
    live.config.vector_size = vector_size;
    live.output.assign(static_cast<std::size_t>(vector_size), 0.0f);
    return 0;
}

// An object from the box text in the text area: its index, or -1 (the
// console says why).
int mx_live_create() {
    try {
        live.objects.push_back(live.patch->create(text_area));
        return static_cast<int>(live.objects.size() - 1);
    } catch (const std::exception& e) {
        live.messages += std::string("error: ") + e.what() + "\n";
        return -1;
    }
}

int mx_live_connect(int source, int outlet, int destination, int inlet) {
    try {
        live.patch->connect(object_at(source), outlet, object_at(destination), inlet);
        return 0;
    } catch (const std::exception& e) {
        live.messages += std::string("error: ") + e.what() + "\n";
        return -1;
    }
}

// The message in the text area into an inlet, as a message box sends it.
int mx_live_send(int object, int inlet) {
    mx::Object* o = object_at(object);
    if (!o) return -1;
    try {
        live.patch->send(o, inlet, text_area);
        return 0;
    } catch (const std::exception& e) {
        live.messages += std::string("error: ") + e.what() + "\n";
        return -1;
    }
}

// Plays a signal outlet (added to the others played) at `gain`: its
// number for mx_live_gain, or -1.
int mx_live_play(int object, int outlet, double gain) {
    try {
        auto played = std::make_unique<Played>();
        played->gain = gain;
        Played* p = played.get();
        live.patch->record(object_at(object), outlet, [p](std::span<const double> v) {
            float* out = live.output.data();
            for (std::size_t i = 0; i < v.size() && i < live.output.size(); ++i)
                out[i] += static_cast<float>(v[i] * p->gain);
        });
        live.played.push_back(std::move(played));
        return static_cast<int>(live.played.size() - 1);
    } catch (const std::exception& e) {
        live.messages += std::string("error: ") + e.what() + "\n";
        return -1;
    }
}

void mx_live_gain(int played, double gain) {
    if (played >= 0 && static_cast<std::size_t>(played) < live.played.size())
        live.played[static_cast<std::size_t>(played)]->gain = gain;
}

// Every message that leaves a message outlet is printed for the page, as
// the runner's "print": "NAME OUTLET: TEXT" with the object's index as NAME.
int mx_live_print(int object, int outlet) {
    try {
        const std::string prefix = std::to_string(object) + " " + std::to_string(outlet) + ": ";
        live.patch->on_message(object_at(object), outlet, [prefix](const mx::Message& m) {
            live.messages += prefix + m.text() + "\n";
        });
        return 0;
    } catch (const std::exception& e) {
        live.messages += std::string("error: ") + e.what() + "\n";
        return -1;
    }
}

// Builds the chain; 0, or -1 (the console says why).
int mx_live_start() {
    try {
        live.patch->dsp(live.config);
        return 0;
    } catch (const std::exception& e) {
        live.messages += std::string("error: ") + e.what() + "\n";
        return -1;
    }
}

// One vector: the played outlets' sum in mx_live_output().
void mx_live_run() {
    for (float& s : live.output)
        s = 0.0f;
    live.patch->run(1);
}

float* mx_live_output() {
    return live.output.data();
}

// The messages since the last call, in the text area (NUL-terminated; cut
// at its size); their length.
int mx_live_take_messages() {
    const std::size_t n = std::min(live.messages.size(), sizeof text_area - 1);
    live.messages.copy(text_area, n);
    text_area[n] = '\0';
    live.messages.erase(0, n);
    return static_cast<int>(n);
}

} // extern "C"
