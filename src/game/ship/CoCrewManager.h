#pragma once
#include "core/ComponentDecl.h"

#include <set>
#include <string>

class GoTempl;

// Seats a ship's crew once: a chair on every gun that has a chair spot, then a crew member on
// every crew seat of the ship (the new chairs' seats included). By default it waits until the
// build is over, so the builder shows neither chairs nor crew.
class CoCrewManager : public Component {
    HV_COMPONENT(CoCrewManager)
public:
    void start(int phase) override;
    void think(float dt) override;

    std::string m_crewFolder;
    bool m_preBuilderStart = false;
    bool m_crewSeated = false;

private:
    void placeChairs();
    void seatCrew();
    // The template at path; one that cannot be found is reported once per path, and the chair
    // or seat that needed it is skipped.
    GoTempl* findCrewTempl(const std::string& path);
    std::set<std::string> m_reportedPaths;
};
using CoTemplCoCrewManager = CoTemplOf<CoCrewManager>;
