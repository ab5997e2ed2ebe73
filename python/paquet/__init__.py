"""trameliquorvand from Python: networks, runs and sweeps of the simulator.

xarxa(ruta)                     a network file, read by the program's reader
xarxa.des_de_arestes(n, arestes) nodes 1..n and edges (u, v)
xarxa.des_de_networkx(G)        G's nodes numbered 1..N in G's node order
                                (the mapping in x.mapatge: G's node -> number)
xarxa.genera(familia, nodes, parametre=None, llavor=1)
                                the networks of genera_xarxa
x.a_networkx()                  a networkx.Graph (G's own nodes when x came
                                from one, else 1..N)
simula(xarxa, protocol, missatges, llavor, fils=1, limit_salts=0, salts=False)
                                one run; returns a Resultat
escombrat(xarxes, protocols, missatges, repeticions, llavor=1, fils=1,
          limit_salts=0)        experimenta's sweep; its runs CSV's rows

Errors: a network file, network or run that fails raises Error with the
program's one line; a refused run raises Refusat (an Error) naming the first
message and why; bad arguments raise ValueError; Ctrl-C stops a run or a
sweep and raises KeyboardInterrupt once every agent has ended.
"""

from ._trameliquorvand import (COLUMNES_EXECUCIONS, Error, Refusat, xarxa,
                               _escombrat, _simula)

try:
    import pandas as _pandas
except ImportError:  # the tables stay mappings of NumPy arrays
    _pandas = None

__all__ = ["COLUMNES_EXECUCIONS", "COLUMNES_NODES", "Error", "Refusat",
           "Resultat", "escombrat", "simula", "xarxa"]

# The nodes CSV's columns of one run's per-node table.
COLUMNES_NODES = ["node", "rang", "mis_origen", "mis_intermediari",
                  "mis_desti"]


def _taula(columnes):
    return _pandas.DataFrame(columnes) if _pandas is not None else columnes


def _des_de_networkx(G):
    noms = list(G.nodes)
    mapatge = {n: i + 1 for i, n in enumerate(noms)}
    x = xarxa.des_de_arestes(
        len(noms), [(mapatge[u], mapatge[v]) for u, v in G.edges()])
    x.mapatge = mapatge
    return x


def _a_networkx(self):
    import networkx
    G = networkx.Graph()
    if self.mapatge is not None:
        noms = {k: n for n, k in self.mapatge.items()}
        G.add_nodes_from(noms[k] for k in range(1, self.nodes + 1))
        G.add_edges_from((noms[u], noms[v]) for u, v in self.arestes)
    else:
        G.add_nodes_from(range(1, self.nodes + 1))
        G.add_edges_from(self.arestes)
    return G


xarxa.des_de_networkx = staticmethod(_des_de_networkx)
xarxa.a_networkx = _a_networkx


class Resultat:
    """One run that ended: the runs CSV's figures as attributes (xarxa,
    num_nodes for the CSV's nodes, arestes, protocol, missatges, llavor,
    fils, estat, lliurats, salts, distancia_maxima, distancia_mitjana =
    salts / lliurats or None, segons, salts_per_segon, motiu), with perduts
    (lost at the hop limit), circulant, node_darrer and
    distancia_mitjana_informe (the report's single-precision figure);
    nodes: the per-node table in node order (COLUMNES_NODES); missatges_salts:
    with salts=True, one row per message (missatge, origen, desti, estat
    'lliurat' or 'perdut', salts = hand-offs made), else None. Tables are
    pandas DataFrames when pandas is importable, else dicts of NumPy
    arrays."""

    def __init__(self, d):
        d = dict(d)
        self.nodes = _taula(d.pop("taula_nodes"))
        missatges = d.pop("taula_missatges", None)
        self.missatges_salts = None if missatges is None else _taula(missatges)
        d["num_nodes"] = d.pop("nodes")
        self.__dict__.update(d)

    def __repr__(self):
        return (f"Resultat(estat={self.estat!r}, lliurats={self.lliurats}, "
                f"perduts={self.perduts}, salts={self.salts})")


def simula(xarxa, protocol, missatges, llavor, fils=1, limit_salts=0,
           salts=False):
    """One run on `xarxa` (an xarxa or a network file's path) with `fils`
    workers of the pool (0: one per processor; 1: a pure function of its
    arguments). Raises Refusat for a refused run, Error for a failed one."""
    return Resultat(_simula(xarxa, protocol, missatges, llavor, fils,
                            limit_salts, salts))


def escombrat(xarxes, protocols, missatges, repeticions, llavor=1, fils=1,
              limit_salts=0):
    """experimenta's sweep: every network (xarxa or path), protocol and
    message count in order, repetition k with seed llavor + k. Its rows have
    the runs CSV's columns (COLUMNES_EXECUCIONS: a refused run is a row with
    estat 'refusat' and its motiu; perduts, taxa_lliurament, fitxer and
    limit_salts among them): a DataFrame when pandas is importable, else a
    list of dicts. A run that fails raises Error."""
    files = _escombrat(list(xarxes), list(protocols), list(missatges),
                       repeticions, llavor, fils, limit_salts)
    if _pandas is None:
        return files
    return _pandas.DataFrame(files, columns=COLUMNES_EXECUCIONS)
