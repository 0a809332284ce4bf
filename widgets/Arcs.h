#pragma once
// Placeholder until the widget lands.
class Arcs {};
