#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <string>
#include <vector>

class SpriteAnimEvent;

// One sprite settings file of the source tree. Each value carries a flag telling whether the file
// sets it; a value the file does not set comes from the parent settings ("all.xml" of the folder,
// or the animation's settings for a frame), and at the end of the chain from the defaults.
class SpriteConfig : public RefCounted {
public:
    // The defaults, then what the file sets; a missing or unreadable file sets nothing.
    static StrongPtr<SpriteConfig> load(const std::string& path, SpriteConfig* parent);

    // Along the parent chain.
    Vec2 registrationPoint() const;
    bool hasRegistrationPoint() const;
    bool loop() const;
    const std::vector<StrongPtr<SpriteAnimEvent>>& events() const;
    float frameRate() const;
    bool maintainLast() const;
    float scale() const;
    // Always 0: images are stored uncompressed.
    int compress() const;

    // Writes the values this file sets itself, root element "settings", to m_path.
    void save() const;

    Vec2 m_registrationPoint{0, 0};
    bool m_registrationPointSet = false;
    bool m_loop = false;
    bool m_loopSet = false;
    std::vector<StrongPtr<SpriteAnimEvent>> m_events;
    bool m_eventsSet = false;
    float m_frameRate = 25;
    bool m_frameRateSet = false;
    bool m_maintainLast = true;
    bool m_maintainLastSet = false;
    float m_scale = 1;
    bool m_scaleSet = false;
    float m_loopDuration = 0;
    bool m_loopDurationSet = false;
    std::vector<int> m_frames;
    bool m_framesSet = false;
    int m_compress = 0;
    bool m_compressSet = false;
    StrongPtr<SpriteConfig> m_parent;
    std::string m_path;
    // The file exists but is not a readable XML document: it is never written over, so that a
    // mistake in it is not replaced by generated settings.
    bool m_unreadable = false;

private:
    // The nearest settings of the chain that set a value, or the last one.
    template <class Pred>
    const SpriteConfig* chain(Pred isSet) const
    {
        const SpriteConfig* c = this;
        while (!isSet(*c) && c->m_parent)
            c = c->m_parent.get();
        return c;
    }
};
