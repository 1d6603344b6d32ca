#pragma once
// Includes nothing.
