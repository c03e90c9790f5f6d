#pragma once
// The controls that hand files of the file list to programs outside Forvik.

enum class TOpenSender { FileList, Edit, EditLeft, EditRight, Windiff, Open, OpenLeft, OpenRight, AddToRevkeep };

// Sides of the explore commands.
constexpr int ExploreLeft = 0;
constexpr int ExploreRight = 1;
constexpr int ExploreBoth = 2;
