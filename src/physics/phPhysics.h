#pragma once

// Everything a user of the physics engine needs.

#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"
#include "Common/phMath.h"
#include "Common/phSettings.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/Joints/phDistanceJoint.h"
#include "Dynamics/Joints/phPrismaticJoint.h"
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "Dynamics/Joints/phWeldJoint.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorld.h"
#include "Dynamics/phWorldCallbacks.h"
