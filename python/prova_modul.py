"""The Python module against the program's own tools: experimenta's CSV,
genera_xarxa's networks and the console program's error lines, plus NetworkX,
hop limits and Ctrl-C. CTest runs it with PYTHONPATH at the built package and
the tools' paths in TRAMELIQUORVAND_EXPERIMENTA, TRAMELIQUORVAND_GENERA and
TRAMELIQUORVAND_PROGRAMA."""

import csv
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# CTest runs this file only when the module was built: a module that does
# not import is a failure, never a skip.
import trameliquorvand as t

try:
    import networkx
except ImportError:
    networkx = None


def eina(variable):
    ruta = os.environ.get(variable)
    if not ruta or not os.path.exists(ruta):
        raise unittest.SkipTest(f"{variable} does not name a built tool")
    return ruta


def sense_pandas():
    """The module as it is without pandas: tables as dicts of arrays."""
    class context:
        def __enter__(self):
            self.abans, t._pandas = t._pandas, None

        def __exit__(self, *_):
            t._pandas = self.abans
    return context()


class Prova(unittest.TestCase):
    pass


class AmbCarpeta(Prova):
    def setUp(self):
        self.carpeta = tempfile.TemporaryDirectory()
        self.addCleanup(self.carpeta.cleanup)
        self.dir = self.carpeta.name

    def escriu(self, nom, text):
        ruta = os.path.join(self.dir, nom)
        with open(ruta, "w", encoding="ascii") as f:
            f.write(text)
        return ruta


class ComExperimenta(AmbCarpeta):
    def test_sweep_and_runs_match_experimentas_csv(self):
        experimenta = eina("TRAMELIQUORVAND_EXPERIMENTA")
        xarxes = [
            self.escriu("erdos.net", t.xarxa.genera("erdos", 30, 4, llavor=2).text()),
            # Two components: some messages cannot arrive, so runs are refused.
            self.escriu("dues.net", t.xarxa.des_de_arestes(
                6, [(1, 2), (2, 3), (4, 5), (5, 6)]).text()),
        ]
        csv_runs = os.path.join(self.dir, "runs.csv")
        csv_nodes = os.path.join(self.dir, "nodes.csv")
        ordre = [experimenta, "--fils", "1", "--csv", csv_runs,
                 "--csv-nodes", csv_nodes, "--protocol", "1,2",
                 "--missatges", "1,40", "--repeticions", "3", "--llavor", "7",
                 *xarxes]
        proces = subprocess.run(ordre, capture_output=True, text=True)
        self.assertIn(proces.returncode, (0, 1), proces.stderr)
        with open(csv_runs, newline="") as f:
            esperades = list(csv.DictReader(f))
        with open(csv_nodes, newline="") as f:
            nodes_esperats = list(csv.DictReader(f))
        self.assertEqual(list(esperades[0]), t.COLUMNES_EXECUCIONS)
        self.assertIn("refusat", {r["estat"] for r in esperades})
        self.assertIn("ok", {r["estat"] for r in esperades})

        temps = {"segons", "salts_per_segon"}
        for amb_pandas in (True, False):
            with self.subTest(pandas=amb_pandas):
                if amb_pandas:
                    files = t.escombrat(xarxes, [1, 2], [1, 40], 3, llavor=7)
                    files = files.to_dict("records")
                else:
                    with sense_pandas():
                        files = t.escombrat(xarxes, [1, 2], [1, 40], 3, llavor=7)
                self.assertEqual(len(files), len(esperades))
                for fila, esperada in zip(files, esperades):
                    for columna, text in esperada.items():
                        if columna in temps:
                            continue
                        valor = fila[columna]
                        if columna in ("distancia_mitjana", "taxa_lliurament") and text != "":
                            self.assertEqual(valor, float(text))
                        elif text == "":
                            self.assertTrue(valor in ("", None) or valor != valor,
                                            (columna, valor))
                        else:
                            self.assertEqual(str(valor), text, columna)

        # One run at a time gives the same figures and the nodes CSV's rows.
        for esperada in esperades:
            if esperada["estat"] != "ok":
                continue
            r = t.simula(esperada["xarxa"], int(esperada["protocol"]),
                         int(esperada["missatges"]), int(esperada["llavor"]))
            for columna in ("lliurats", "salts", "distancia_maxima", "nodes",
                            "arestes"):
                atribut = "num_nodes" if columna == "nodes" else columna
                self.assertEqual(str(getattr(r, atribut)), esperada[columna])
            clau = lambda n: (n["xarxa"], n["protocol"], n["missatges"], n["llavor"])
            files_nodes = [n for n in nodes_esperats if clau(n) == clau(esperada)]
            taula = r.nodes.to_dict("list")
            for columna in t.COLUMNES_NODES:
                self.assertEqual([str(v) for v in taula[columna]],
                                 [n[columna] for n in files_nodes], columna)
        with sense_pandas():
            r = t.simula(t.xarxa.genera("anell", 30), 1, 40, 7)
        self.assertEqual(sorted(r.nodes), sorted(t.COLUMNES_NODES))
        self.assertEqual(list(r.nodes["node"]), list(range(1, 31)))


class ComGeneraXarxa(Prova):
    def test_generated_networks_are_genera_xarxas(self):
        genera = eina("TRAMELIQUORVAND_GENERA")
        casos = [("anell", 7, None, 1), ("malla", 12, 4, 1),
                 ("estrella", 5, 3, 1), ("completa", 5, None, 1),
                 ("regular", 10, 3, 9), ("erdos", 20, 2.5, 4),
                 ("barabasi", 15, 2, 3)]
        for familia, nodes, parametre, llavor in casos:
            with self.subTest(familia=familia):
                args = [genera, familia, str(nodes)]
                if parametre is not None:
                    args.append(str(parametre))
                args += ["--llavor", str(llavor)]
                esperat = subprocess.run(args, capture_output=True, text=True,
                                         check=True).stdout
                x = t.xarxa.genera(familia, nodes, parametre, llavor=llavor)
                self.assertEqual(x.text(), esperat)
        for args in (["anell", "2"], ["regular", "5", "3"], ["foo", "4"]):
            with self.subTest(args=args):
                proces = subprocess.run([genera, *args], capture_output=True,
                                        text=True)
                self.assertNotEqual(proces.returncode, 0)
                with self.assertRaises(t.Error) as e:
                    t.xarxa.genera(args[0], int(args[1]),
                                   *(args[2:] and [int(args[2])]))
                self.assertIn(str(e.exception), proces.stderr)


class ErrorsDelPrograma(AmbCarpeta):
    """Each error is the program's own line, as the console program prints it
    for the same file and seed."""

    def linia_del_programa(self, ruta, protocol=1, missatges=5, llavor=3):
        programa = eina("TRAMELIQUORVAND_PROGRAMA")
        proces = subprocess.run(
            [programa, "--llavor", str(llavor)],
            input=f"{missatges}\n{protocol}\n{ruta}\na\nb\n",
            capture_output=True, text=True, cwd=self.dir)
        self.assertNotEqual(proces.returncode, 0)
        linies = proces.stderr.strip().splitlines()
        self.assertEqual(len(linies), 1, proces.stderr)
        self.assertTrue(linies[0].startswith("trameliquorvand: "))
        return linies[0][len("trameliquorvand: "):]

    def test_file_errors_are_error_with_the_programs_line(self):
        os.mkdir(os.path.join(self.dir, "carpeta.net"))
        self.escriu("capcalera.net", "*Vertexs 3\n")
        self.escriu("fora.net", '*Vertices 2\n1 "1"\n2 "2"\n*Edges\n1 3\n')
        casos = ["no_hi_es.net", "carpeta.net", "capcalera.net", "fora.net"]
        abans = os.getcwd()
        os.chdir(self.dir)
        self.addCleanup(os.chdir, abans)
        for nom in casos:
            with self.subTest(fitxer=nom):
                with self.assertRaises(t.Error) as e:
                    t.xarxa(nom)
                self.assertEqual(str(e.exception), self.linia_del_programa(nom))
                with self.assertRaises(t.Error) as e:
                    t.simula(nom, 1, 5, 3)
                self.assertEqual(str(e.exception), self.linia_del_programa(nom))

    def test_a_refused_run_raises_refusat_naming_the_first_message(self):
        x = t.xarxa.des_de_arestes(6, [(1, 2), (2, 3), (4, 5), (5, 6)])
        ruta = self.escriu("dues.net", x.text())
        for protocol in (1, 2):
            with self.subTest(protocol=protocol):
                with self.assertRaises(t.Refusat) as e:
                    t.simula(x, protocol, 20, 3)
                self.assertIsInstance(e.exception, t.Error)
                self.assertRegex(str(e.exception), r"^el missatge \d+ \(del node")
                self.assertEqual(str(e.exception),
                                 self.linia_del_programa(ruta, protocol, 20, 3))

    def test_bad_arguments_raise_value_error(self):
        x = t.xarxa.genera("anell", 5)
        casos = [dict(protocol=3), dict(missatges=-1), dict(limit_salts=-2)]
        for cas in casos:
            with self.subTest(**cas):
                args = dict(xarxa=x, protocol=1, missatges=5, llavor=1)
                args.update(cas)
                with self.assertRaises(ValueError):
                    t.simula(**args)
        for n, arestes in ((0, []), (3, [(1, 4)]), (3, [(0, 1)])):
            with self.subTest(n=n, arestes=arestes):
                with self.assertRaises(t.Error):
                    t.xarxa.des_de_arestes(n, arestes)


class LimitDeSalts(Prova):
    def test_a_hop_limited_run_reports_its_losses_per_message(self):
        x = t.xarxa.genera("anell", 30)
        for protocol, limit in ((1, 2), (1, 5), (2, 3)):
            with self.subTest(protocol=protocol, limit=limit):
                r = t.simula(x, protocol, 300, 11, limit_salts=limit, salts=True)
                self.assertEqual(r.estat, "ok")
                self.assertGreater(r.perduts, 0)
                self.assertEqual(r.lliurats + r.perduts, 300)
                self.assertEqual(r.circulant, 0)
                m = r.missatges_salts
                perduts = m[m["estat"] == "perdut"]
                lliurats = m[m["estat"] == "lliurat"]
                self.assertEqual(len(perduts), r.perduts)
                self.assertTrue((perduts["salts"] == limit).all())
                self.assertTrue((lliurats["salts"] <= limit).all())
                self.assertEqual(int(lliurats["salts"].sum()), r.salts)


@unittest.skipIf(networkx is None, "NetworkX is not installed")
class AmbNetworkX(Prova):
    def test_a_graph_round_trips_with_its_node_order_and_labels(self):
        amb_noms = networkx.Graph([("b", "a"), ("a", "c"), ("c", "c")])
        amb_noms.add_node("sol")
        casos = [networkx.karate_club_graph(), amb_noms,
                 networkx.path_graph([10, 3, 7, 1])]
        for G in casos:
            with self.subTest(G=str(G)):
                x = t.xarxa.des_de_networkx(G)
                self.assertEqual(x.nodes, G.number_of_nodes())
                self.assertEqual(list(x.mapatge), list(G.nodes))
                self.assertEqual(list(x.mapatge.values()),
                                 list(range(1, x.nodes + 1)))
                self.assertEqual(len(x.arestes), G.number_of_edges())
                H = x.a_networkx()
                self.assertEqual(list(H.nodes), list(G.nodes))
                aresta = lambda e: frozenset(e)
                self.assertEqual({aresta(e) for e in H.edges},
                                 {aresta(e) for e in G.edges})
                x.mapatge = None
                numerat = x.a_networkx()
                self.assertEqual(list(numerat.nodes), list(range(1, x.nodes + 1)))

    def test_a_networkx_graph_runs_as_its_network_file(self):
        G = networkx.karate_club_graph()
        x = t.xarxa.des_de_networkx(G)
        r = t.simula(x, 2, 200, 5)
        with tempfile.TemporaryDirectory() as d:
            ruta = os.path.join(d, "k.net")
            with open(ruta, "w") as f:
                f.write(x.text())
            s = t.simula(ruta, 2, 200, 5)
        self.assertEqual((r.salts, r.distancia_maxima), (s.salts, s.distancia_maxima))
        graus = [G.degree(n) for n in G.nodes]
        self.assertEqual(list(r.nodes["rang"]), graus)


class CtrlC(Prova):
    """SIGINT during a run that would go on for hours ends it with
    KeyboardInterrupt, the process exiting as Python does after one."""

    def test_sigint_during_a_long_run_raises_keyboard_interrupt(self):
        crides = [
            "t.simula(x, 1, 100000, 1, fils=2)",
            "t.escombrat([x], [1], [100000], 4, fils=1)",
        ]
        for crida in crides:
            with self.subTest(crida=crida):
                codi = ("import sys, trameliquorvand as t\n"
                        "x = t.xarxa.genera('anell', 400)\n"
                        "print('comença', flush=True)\n"
                        "try:\n"
                        f"    {crida}\n"
                        "except KeyboardInterrupt:\n"
                        "    print('interromput', flush=True)\n"
                        "    sys.exit(7)\n")
                proces = subprocess.Popen([sys.executable, "-c", codi],
                                          stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, text=True)
                self.assertEqual(proces.stdout.readline().strip(), "comença")
                try:
                    time.sleep(0.5)
                    proces.send_signal(signal.SIGINT)
                    sortida, errors = proces.communicate(timeout=60)
                finally:
                    if proces.poll() is None:
                        proces.kill()
                        proces.communicate()
                self.assertEqual(proces.returncode, 7, errors)
                self.assertEqual(sortida.strip(), "interromput")


if __name__ == "__main__":
    unittest.main()
