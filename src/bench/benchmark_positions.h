#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace korvel {

inline constexpr int kBenchmarkPositionCount = 39;
inline constexpr int kDiagramBoardSize = 20;
// Two characters a cell: a blank, then the mark ('.', 'X', 'O', '!' or '?').
inline constexpr std::size_t kDiagramLength = 2 * kDiagramBoardSize * kDiagramBoardSize;

// The benchmark's built-in positions in search order, as board texts for Board::load_text.
// Diagram row r, column k is the cell at offset 2 * (20 * r + k); its mark follows at + 1.
// Board::load_text takes r as x and k as y, so the loaded board is the diagram transposed.
std::span<const std::string> benchmark_positions();

}  // namespace korvel
